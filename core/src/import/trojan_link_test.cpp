#include <gtest/gtest.h>

#include "import/config_payload.hpp"
#include "import/import_config.hpp"
#include "import/link_test_support.hpp"

namespace zorv::importer {
namespace {

using enum ImportErrorCode;

using testing::outcome;
using testing::PayloadCase;
using testing::RefusalCase;

std::string trojan(std::string_view query, std::string_view tail = "") {
  return "trojan://secret@srv.example:443?" + std::string(query) + std::string(tail);
}

TEST(TrojanLink, PayloadsAndPreviews) {
  const std::string tls_server =
      R"("server":{"allowInsecure":false,"host":"srv.example","ipv6Ready":false,"port":443,"sni":"srv.example","udpReady":true})";
  const std::string head = R"({"network":"tcp","protocol":"trojan","security":"tls",)";
  const std::string tail = R"(,"transport":"TROJAN","user":{"password":"secret"}})";
  const PayloadCase cases[] = {
      {"only password host and port",
       "trojan://secret@srv.example:443",
       head + tls_server + tail,
       "Trojan srv.example",
       "Trojan",
       {}},
      {"peer becomes sni and is not listed",
       trojan("peer=front.example&zz=1&security=TLS&type=RAW"),
       head +
           R"("server":{"allowInsecure":false,"host":"srv.example","ipv6Ready":false,"port":443,"sni":"front.example","udpReady":true})" +
           tail,
       "Trojan srv.example",
       "Trojan",
       {"zz"}},
      {"peer with a non-empty sni is unused but known",
       trojan("peer=front.example&sni=real.example"),
       head +
           R"("server":{"allowInsecure":false,"host":"srv.example","ipv6Ready":false,"port":443,"sni":"real.example","udpReady":true})" +
           tail,
       "Trojan srv.example",
       "Trojan",
       {}},
      {"wspath on ws",
       trojan("type=ws&wspath=%2Fws&ws=1&allowInsecure=1", "#My%20Trojan"),
       R"({"network":"ws","protocol":"trojan","security":"tls",)"
       R"("server":{"allowInsecure":true,"host":"srv.example","ipv6Ready":false,"port":443,"sni":"srv.example","udpReady":true})"
       R"(,"transport":"TROJAN","user":{"password":"secret"},"websocket":{"path":"/ws","type":"ws"}})",
       "My Trojan",
       "Trojan WebSocket",
       {},
       true},
      {"path wins over wspath, which is listed",
       trojan("type=ws&path=/a&wspath=/b"),
       R"({"network":"ws","protocol":"trojan","security":"tls",)" + tls_server +
           R"(,"transport":"TROJAN","user":{"password":"secret"},"websocket":{"path":"/a","type":"ws"}})",
       "Trojan WebSocket srv.example",
       "Trojan WebSocket",
       {"wspath"}},
      {"wspath on tcp is listed, ws=0 is not",
       trojan("wspath=/b&ws=0"),
       head + tls_server + tail,
       "Trojan srv.example",
       "Trojan",
       {"wspath"}},
      {"grpc",
       trojan("type=grpc&serviceName=svc&authority=srv.example"),
       R"({"grpc":{"service_name":"svc","type":"grpc"},"network":"grpc","protocol":"trojan","security":"tls",)" +
           tls_server + tail,
       "Trojan gRPC srv.example",
       "Trojan gRPC",
       {}},
      {"password of spaces kept",
       "trojan://%20%20@srv.example:443",
       head + tls_server + R"(,"transport":"TROJAN","user":{"password":"  "}})",
       "Trojan srv.example",
       "Trojan",
       {}},
  };
  for (const PayloadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ImportResult got = import_config(c.link);
    ASSERT_TRUE(got.ok()) << outcome(got);
    EXPECT_EQ(config_payload_text(got->payload), R"({"config":)" + c.config + R"(,"transport":"TROJAN"})");
    EXPECT_EQ(got->suggested_name, c.suggested_name);
    EXPECT_EQ(got->protocol_display_name, c.display_name);
    EXPECT_EQ(got->ignored_parameters, c.ignored);
    EXPECT_EQ(got->insecure_tls, c.insecure);
    EXPECT_EQ(got->endpoint_label, "srv.example:443");
    EXPECT_EQ(got->transport, PayloadTransport::kTrojan);
  }
}

TEST(TrojanLink, Refusals) {
  const RefusalCase cases[] = {
      {"no user info", "trojan://srv.example:443", "MISSING_FIELD password"},
      {"empty user info", "trojan://@srv.example:443", "MISSING_FIELD password"},
      {"no port", "trojan://secret@srv.example", "MISSING_FIELD port"},
      {"port list", "trojan://secret@srv.example:1-2", "MISSING_FIELD port"},
      {"security none", trojan("security=none"), "UNSUPPORTED_OPTION security=none"},
      {"security before type", trojan("security=reality&type=xhttp"), "UNSUPPORTED_OPTION security=reality"},
      {"xhttp", trojan("type=xhttp"), "UNSUPPORTED_OPTION type=xhttp"},
      {"header type", trojan("headerType=Http"), "UNSUPPORTED_OPTION headerType=http"},
      {"flow", trojan("flow=xtls-rprx-vision"), "UNSUPPORTED_OPTION flow"},
      {"encryption", trojan("encryption=aes"), "UNSUPPORTED_OPTION encryption"},
      {"ws switch without type", trojan("ws=1"), "UNSUPPORTED_OPTION ws"},
      {"ws switch on grpc", trojan("ws=true&type=grpc"), "UNSUPPORTED_OPTION ws"},
      {"invalid peer", trojan("peer=bad%20name"), "INVALID_VALUE sni"},
      {"fp outside list", trojan("fp=Chrome"), "UNSUPPORTED_OPTION fp"},
      {"pbk", trojan("pbk=x&pcs=y"), "UNSUPPORTED_OPTION pbk"},
      {"bad alpn", trojan("alpn=h2;x"), "INVALID_VALUE alpn"},
      {"grpc authority differs from peer", trojan("type=grpc&peer=a.example&authority=b.example"),
       "UNSUPPORTED_OPTION authority"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(import_config(c.link)), c.want);
  }
}

}  // namespace
}  // namespace zorv::importer
