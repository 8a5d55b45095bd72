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

constexpr std::string_view kVlessUuid = "0b5f6e2c-3a4d-4e5f-8a9b-0c1d2e3f4a5b";
constexpr std::string_view kPbk = "SbVKOEMjK0sIlbwg4akyBg5mL5KZwwB-ed4eEE7YnRc";

std::string vless(std::string_view query, std::string_view tail = "") {
  return "vless://" + std::string(kVlessUuid) + "@srv.example:443?" + std::string(query) + std::string(tail);
}

TEST(VlessLink, PayloadsAndPreviews) {
  const std::string user = R"("user":{"uuid":"0b5f6e2c-3a4d-4e5f-8a9b-0c1d2e3f4a5b"})";
  const std::string plain_server = R"("server":{"host":"srv.example","ipv6Ready":false,"port":443,"udpReady":true})";
  const PayloadCase cases[] = {
      {"tls over ws with early data in the path",
       vless("security=tls&type=ws&path=%2Fws%3Fed%3D2048&host=cdn.example&sni=front.example"),
       R"({"flow":"","network":"ws","protocol":"vless","security":"tls",)"
       R"("server":{"allowInsecure":false,"host":"srv.example","ipv6Ready":false,"port":443,"sni":"front.example","udpReady":true},)"
       R"("transport":"XRAY",)" +
           user +
           R"(,"websocket":{"early_data_header_name":"Sec-WebSocket-Protocol","headers":{"Host":"cdn.example"},"max_early_data":2048,"path":"/ws","type":"ws"}})",
       "VLESS WebSocket srv.example",
       "VLESS WebSocket + TLS",
       {}},
      {"tls over tcp with vision and insecure",
       vless("security=tls&flow=xtls-rprx-vision&allowInsecure=1&peer=x&path=/p"),
       R"({"flow":"xtls-rprx-vision","network":"tcp","protocol":"vless","security":"tls",)"
       R"("server":{"allowInsecure":true,"host":"srv.example","ipv6Ready":false,"port":443,"sni":"srv.example","udpReady":true},)"
       R"("transport":"XRAY",)" +
           user + "}",
       "VLESS TLS srv.example",
       "VLESS TLS",
       {"path", "peer"},
       true},
      {"none over ws lists a set sni but not insecure=0",
       vless("security=none&type=WS&sni=front.example&insecure=0&host=cdn.example&pbk=&ech="),
       R"({"flow":"","network":"ws","protocol":"vless","security":"none",)" + plain_server + R"(,"transport":"XRAY",)" +
           user + R"(,"websocket":{"headers":{"Host":"cdn.example"},"path":"/","type":"ws"}})",
       "VLESS WebSocket srv.example",
       "VLESS WebSocket",
       {"ech", "sni"}},
      {"raw type is tcp",
       vless("security=tls&type=RaW&encryption=NONE&headerType=none", "#%20Home%20"),
       R"({"network":"tcp","protocol":"vless","security":"tls",)"
       R"("server":{"allowInsecure":false,"host":"srv.example","ipv6Ready":false,"port":443,"sni":"srv.example","udpReady":true},)"
       R"("transport":"XRAY",)" +
           user + "}",
       "Home",
       "VLESS TLS",
       {}},
      {"grpc without tls",
       vless("type=grpc&serviceName=svc&mode=gun"),
       R"({"grpc":{"service_name":"svc","type":"grpc"},"network":"grpc","protocol":"vless","security":"none",)" +
           plain_server + R"(,"transport":"XRAY",)" + user + "}",
       "VLESS gRPC srv.example",
       "VLESS gRPC",
       {}},
      {"httpupgrade with tls",
       vless("type=httpupgrade&security=tls&host=cdn.example&ed=1"),
       R"({"httpupgrade":{"host":"cdn.example","path":"/","type":"httpupgrade"},"network":"httpupgrade","protocol":"vless","security":"tls",)"
       R"("server":{"allowInsecure":false,"host":"srv.example","ipv6Ready":false,"port":443,"sni":"cdn.example","udpReady":true},)"
       R"("transport":"XRAY",)" +
           user + "}",
       "VLESS HTTPUpgrade srv.example",
       "VLESS HTTPUpgrade",
       {"ed"}},
      {"reality over tcp",
       vless("security=reality&pbk=" + std::string(kPbk) +
             "&sid=0123abcd&sni=www.site.example&fp=Chrome&alpn=h2&host=x.example&flow=xtls-rprx-vision"),
       R"({"flow":"xtls-rprx-vision","protocol":"vless","security":"reality",)"
       R"("server":{"fp":"Chrome","host":"srv.example","ipv6Ready":false,"port":443,"realityPublicKey":"SbVKOEMjK0sIlbwg4akyBg5mL5KZwwB-ed4eEE7YnRc","shortId":"0123abcd","sni":"www.site.example","udpReady":true},)"
       R"("transport":"XRAY",)" +
           user + "}",
       "VLESS Reality srv.example",
       "VLESS Reality",
       {"alpn", "host"}},
      {"reality without sid, key with =",
       vless("security=reality&pbk=" + std::string(kPbk) + "=&sni=www.site.example&type=tcp"),
       R"({"flow":"","protocol":"vless","security":"reality",)"
       R"("server":{"host":"srv.example","ipv6Ready":false,"port":443,"realityPublicKey":"SbVKOEMjK0sIlbwg4akyBg5mL5KZwwB-ed4eEE7YnRc=","shortId":"","sni":"www.site.example","udpReady":true},)"
       R"("transport":"XRAY",)" +
           user + "}",
       "VLESS Reality srv.example",
       "VLESS Reality",
       {}},
      {"reality over grpc",
       vless("security=reality&type=grpc&pbk=" + std::string(kPbk) +
                 "&sni=www.site.example&authority=www.site.example&serviceName=s",
             "#"),
       R"({"flow":"","grpc":{"service_name":"s","type":"grpc"},"network":"grpc","protocol":"vless","security":"reality",)"
       R"("server":{"host":"srv.example","ipv6Ready":false,"port":443,"realityPublicKey":"SbVKOEMjK0sIlbwg4akyBg5mL5KZwwB-ed4eEE7YnRc","shortId":"","sni":"www.site.example","udpReady":true},)"
       R"("transport":"XRAY",)" +
           user + "}",
       "VLESS Reality gRPC srv.example",
       "VLESS Reality gRPC",
       {}},
  };
  for (const PayloadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ImportResult got = import_config(c.link);
    ASSERT_TRUE(got.ok()) << outcome(got);
    EXPECT_EQ(config_payload_text(got->payload), R"({"config":)" + c.config + R"(,"transport":"XRAY"})");
    EXPECT_EQ(got->suggested_name, c.suggested_name);
    EXPECT_EQ(got->protocol_display_name, c.display_name);
    EXPECT_EQ(got->ignored_parameters, c.ignored);
    EXPECT_EQ(got->insecure_tls, c.insecure);
    EXPECT_EQ(got->endpoint_label, "srv.example:443");
    EXPECT_EQ(got->transport, PayloadTransport::kXray);
    EXPECT_FALSE(got->requires_credentials);
  }
}

TEST(VlessLink, Refusals) {
  const std::string reality = "security=reality&pbk=" + std::string(kPbk) + "&sni=www.site.example";
  const RefusalCase cases[] = {
      {"no user", "vless://srv.example:443?security=tls", "MISSING_FIELD uuid"},
      {"blank user", "vless://%20%20@srv.example:443?security=tls", "MISSING_FIELD uuid"},
      {"space in uuid", "vless://0b5f6e2c-3a4d-4e5f-8a9b-0c1d2e3f4a5%20@srv.example:443", "INVALID_VALUE uuid"},
      {"uuid without dashes", "vless://0b5f6e2c3a4d4e5f8a9b0c1d2e3f4a5b@srv.example:443", "INVALID_VALUE uuid"},
      {"no port", "vless://" + std::string(kVlessUuid) + "@srv.example?security=tls", "MISSING_FIELD port"},
      {"port list", "vless://" + std::string(kVlessUuid) + "@srv.example:443,444?security=tls", "MISSING_FIELD port"},
      {"encryption", vless("security=tls&encryption=aes"), "UNSUPPORTED_OPTION encryption"},
      {"header type", vless("security=tls&headerType=HTTP"), "UNSUPPORTED_OPTION headerType=http"},
      {"no security on tcp", vless("sni=x"), "UNSUPPORTED_OPTION type=tcp, security=none"},
      {"none on tcp", vless("security=none&type=tcp"), "UNSUPPORTED_OPTION type=tcp, security=none"},
      {"xhttp", vless("security=tls&type=xhttp"), "UNSUPPORTED_OPTION type=xhttp, security=tls"},
      {"websocket long word", vless("security=tls&type=websocket"), "UNSUPPORTED_OPTION type=websocket, security=tls"},
      {"reality on ws", vless("security=reality&type=ws"), "UNSUPPORTED_OPTION type=ws, security=reality"},
      {"xtls on ws", vless("security=xtls&type=ws"), "UNSUPPORTED_OPTION type=ws, security=xtls"},
      {"flow upper case", vless("security=tls&flow=XTLS-RPRX-VISION"), "UNSUPPORTED_OPTION flow=XTLS-RPRX-VISION"},
      {"flow on ws", vless("security=tls&type=ws&flow=xtls-rprx-vision"), "UNSUPPORTED_OPTION flow"},
      {"pbk with tls", vless("security=tls&pbk=abc"), "UNSUPPORTED_OPTION pbk"},
      {"sid without tls", vless("type=ws&sid=ab"), "UNSUPPORTED_OPTION sid"},
      {"fp Chrome with tls", vless("security=tls&fp=Chrome"), "UNSUPPORTED_OPTION fp"},
      {"pbk and pcs", vless("security=tls&pcs=x&pbk=y"), "UNSUPPORTED_OPTION pbk"},
      {"bad ws path", vless("security=tls&type=ws&path=ws"), "INVALID_VALUE path"},
      {"reality pinned", vless(reality + "&pcs=ab"), "UNSUPPORTED_OPTION pcs"},
      {"reality no pbk", vless("security=reality&sni=www.site.example&pbk=%20"), "MISSING_FIELD pbk"},
      {"reality pbk with plus",
       vless("security=reality&pbk=SbVKOEMjK0sIlbwg4akyBg5mL5KZwwB%2Bed4eEE7YnRc&sni=a.example"), "INVALID_VALUE pbk"},
      {"reality pbk 42", vless("security=reality&pbk=" + std::string(kPbk.substr(1)) + "&sni=a.example"),
       "INVALID_VALUE pbk"},
      {"reality sid 3 digits", vless(reality + "&sid=abc"), "INVALID_VALUE sid"},
      {"reality sid 18 digits", vless(reality + "&sid=0123456789abcdef01"), "INVALID_VALUE sid"},
      {"reality sid not hex", vless(reality + "&sid=zz"), "INVALID_VALUE sid"},
      {"reality without sni despite host",
       vless("security=reality&pbk=" + std::string(kPbk) + "&host=www.site.example"), "MISSING_FIELD sni"},
      {"reality bad sni", vless("security=reality&pbk=" + std::string(kPbk) + "&sni=a%20b"), "INVALID_VALUE sni"},
      {"reality grpc flow", vless(reality + "&type=grpc&flow=xtls-rprx-vision"), "UNSUPPORTED_OPTION flow"},
      {"reality tcp other flow", vless(reality + "&flow=xtls-rprx-direct"), "UNSUPPORTED_OPTION flow=xtls-rprx-direct"},
      {"reality grpc multi", vless(reality + "&type=grpc&mode=multi"), "UNSUPPORTED_OPTION mode=multi"},
      {"reality grpc authority differs", vless(reality + "&type=grpc&authority=x.example"),
       "UNSUPPORTED_OPTION authority"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(import_config(c.link)), c.want);
  }
}

TEST(VlessLink, SameLinkTwiceGivesTheSamePayloadText) {
  const std::string link = vless("type=ws&security=tls&sni=a.example&alpn=h2,http/1.1&path=/x&fp=chrome");
  const ImportResult a = import_config(link);
  const ImportResult b = import_config(link);
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(config_payload_text(a->payload), config_payload_text(b->payload));
}

TEST(VlessLink, UpperCaseUuidAndIpv6HostKept) {
  const ImportResult got =
      import_config("VLESS://0B5F6E2C-3A4D-4E5F-8A9B-0C1D2E3F4A5B@[2001:db8::1]:8443?security=tls&sni=a.example");
  ASSERT_TRUE(got.ok()) << outcome(got);
  EXPECT_EQ(got->payload["config"]["user"]["uuid"], "0B5F6E2C-3A4D-4E5F-8A9B-0C1D2E3F4A5B");
  EXPECT_EQ(got->endpoint_label, "[2001:db8::1]:8443");
  EXPECT_EQ(got->suggested_name, "VLESS TLS 2001:db8::1");
}

}  // namespace
}  // namespace zorv::importer
