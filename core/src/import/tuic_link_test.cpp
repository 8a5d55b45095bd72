#include <random>
#include <string>

#include <gtest/gtest.h>

#include "import/config_payload.hpp"
#include "import/handlers.hpp"
#include "import/import_config.hpp"
#include "import/link_test_support.hpp"

namespace zorv::importer {
namespace {

using enum ImportErrorCode;

using testing::describe;

ImportResult import_tuic(std::string_view text) {
  auto link = split_share_link(text);
  if (!link) return std::move(link).error();
  return import_tuic_link(*link);
}

constexpr std::string_view kBase = "tuic://3f9a2c5e-1b7d-4e8f-9a0b-c1d2e3f4a5b6:s3cret@tuic.example.net:8443";

std::string with_query(std::string_view query) { return std::string(kBase) + "?" + std::string(query); }

TEST(TuicLink, StandardLinkImports) {
  const ImportResult result =
      import_tuic(with_query("sni=edge.example.net&alpn=h3&congestion_control=BBR&udp_relay_mode=native#Tokyo%20A"));
  ASSERT_TRUE(result) << describe(result.error());
  EXPECT_EQ(config_payload_text(result->payload),
            R"({"config":{"congestionControl":"bbr","protocol":"tuic","server":{"allowInsecure":false,)"
            R"("alpn":["h3"],"host":"tuic.example.net","ipv6Ready":false,"port":8443,"sni":"edge.example.net"},)"
            R"("transport":"TUIC","user":{"password":"s3cret","uuid":"3f9a2c5e-1b7d-4e8f-9a0b-c1d2e3f4a5b6"}},)"
            R"("transport":"TUIC"})");
  EXPECT_EQ(result->suggested_name, "Tokyo A");
  EXPECT_EQ(result->endpoint_label, "tuic.example.net:8443");
  EXPECT_EQ(result->protocol_display_name, "TUIC");
  EXPECT_EQ(result->transport, PayloadTransport::kTuic);
  EXPECT_EQ(result->ignored_parameters, std::vector<std::string>{"udp_relay_mode"});
}

TEST(TuicLink, Refusals) {
  struct Case {
    std::string_view name;
    std::string link;
    ImportErrorCode code;
    std::string detail;
  };
  const Case cases[] = {
      {"no user info", "tuic://tuic.example.net:8443", MISSING_FIELD, "uuid"},
      {"empty user info", "tuic://@tuic.example.net:8443", MISSING_FIELD, "uuid"},
      {"no password part", "tuic://3f9a2c5e-1b7d-4e8f-9a0b-c1d2e3f4a5b6@tuic.example.net:8443", MISSING_FIELD,
       "password"},
      {"uuid without dashes", "tuic://3f9a2c5e1b7d4e8f9a0bc1d2e3f4a5b6:pw@tuic.example.net:8443", INVALID_VALUE,
       "uuid"},
      {"uuid with a misplaced dash", "tuic://3f9a2c5-e1b7d-4e8f-9a0b-c1d2e3f4a5b6:pw@tuic.example.net:8443",
       INVALID_VALUE, "uuid"},
      {"bad uuid before empty password", "tuic://x:@tuic.example.net:8443", INVALID_VALUE, "uuid"},
      {"empty password", "tuic://3f9a2c5e-1b7d-4e8f-9a0b-c1d2e3f4a5b6:@tuic.example.net:8443", MISSING_FIELD,
       "password"},
      {"no port", "tuic://3f9a2c5e-1b7d-4e8f-9a0b-c1d2e3f4a5b6:pw@tuic.example.net", MISSING_FIELD, "port"},
      {"port list", "tuic://3f9a2c5e-1b7d-4e8f-9a0b-c1d2e3f4a5b6:pw@tuic.example.net:443,8443", MISSING_FIELD, "port"},
      {"certificate pin", with_query("pcs=ab"), UNSUPPORTED_OPTION, "pcs"},
      {"bad sni", with_query("sni=a%20b"), INVALID_VALUE, "sni"},
      {"reno", with_query("congestion_control=reno"), UNSUPPORTED_OPTION, "congestion_control=reno"},
      {"value lower-cased in the detail", with_query("congestioncontrol=Reno"), UNSUPPORTED_OPTION,
       "congestion_control=reno"},
      {"value is not trimmed", with_query("congestion_control=%20bbr"), UNSUPPORTED_OPTION, "congestion_control= bbr"},
      {"bad alpn", with_query("alpn=h3;x"), INVALID_VALUE, "alpn"},
      {"congestion before alpn", with_query("alpn=h3;x&congestion_control=reno"), UNSUPPORTED_OPTION,
       "congestion_control=reno"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImportResult result = import_tuic(c.link);
    ASSERT_FALSE(result);
    EXPECT_EQ(describe(result.error()), describe(import_error(c.code, c.detail)));
  }
}

TEST(TuicLink, CongestionControlKeyPrecedence) {
  struct Case {
    std::string_view name;
    std::string_view query;
    std::optional<std::string> written;
  };
  const Case cases[] = {
      {"dash form in upper case", "congestion-control=BBR", "bbr"},
      {"joined form", "congestioncontrol=new_reno", "new_reno"},
      {"empty underscore form beats dash form", "congestion_control=&congestion-control=bbr", std::nullopt},
      {"dash form beats joined form", "congestion-control=cubic&congestioncontrol=reno", "cubic"},
      {"none given", "sni=tuic.example.net", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImportResult result = import_tuic(with_query(c.query));
    ASSERT_TRUE(result) << describe(result.error());
    const auto& config = result->payload["config"];
    if (c.written) {
      EXPECT_EQ(config["congestionControl"], *c.written);
    } else {
      EXPECT_FALSE(config.contains("congestionControl"));
    }
    EXPECT_TRUE(result->ignored_parameters.empty());
  }
}

TEST(TuicLink, NameInsecureSwitchAndListedKeys) {
  struct Case {
    std::string_view name;
    std::string link;
    std::string_view sni;
    bool insecure;
    std::vector<std::string> ignored;
  };
  const Case cases[] = {
      {"blank sni falls back to the host", with_query("sni=%20"), "tuic.example.net", false, {}},
      {"insecure yes", with_query("insecure=yes"), "tuic.example.net", true, {}},
      {"allow_insecure 1", with_query("allow_insecure=1"), "tuic.example.net", true, {}},
      {"camel case key reaches us lower-cased", with_query("allowInsecure=TRUE"), "tuic.example.net", true, {}},
      {"insecure false", with_query("insecure=false&allowinsecure=0"), "tuic.example.net", false, {}},
      {"pin is listed, not refused", with_query("pinsha256=abcd"), "tuic.example.net", false, {"pinsha256"}},
      {"empty unknown key is listed", with_query("zz=&aa=1&pcs=%20"), "tuic.example.net", false, {"aa", "pcs", "zz"}},
      {"password keeps further colons",
       "tuic://3f9a2c5e-1b7d-4e8f-9a0b-c1d2e3f4a5b6:a:b%40c@[2001:db8::5]:443",
       "2001:db8::5",
       false,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImportResult result = import_tuic(c.link);
    ASSERT_TRUE(result) << describe(result.error());
    EXPECT_EQ(result->payload["config"]["server"]["sni"], c.sni);
    EXPECT_EQ(result->payload["config"]["server"]["allowInsecure"], c.insecure);
    EXPECT_EQ(result->insecure_tls, c.insecure);
    EXPECT_EQ(result->ignored_parameters, c.ignored);
  }
  const ImportResult v6 = import_tuic("tuic://3f9a2c5e-1b7d-4e8f-9a0b-c1d2e3f4a5b6:a:b%40c@[2001:db8::5]:443");
  ASSERT_TRUE(v6);
  EXPECT_EQ(v6->payload["config"]["user"]["password"], "a:b@c");
  EXPECT_EQ(v6->endpoint_label, "[2001:db8::5]:443");
  EXPECT_EQ(v6->suggested_name, "TUIC 2001:db8::5");
}

TEST(TuicLink, ReachedThroughImportConfig) {
  const ImportResult result = import_config("\tTUIC" + std::string(kBase.substr(4)) + "\r\n");
  ASSERT_TRUE(result) << describe(result.error());
  EXPECT_EQ(result->transport, PayloadTransport::kTuic);
}

TEST(TuicLink, TruncatedAndRandomLinksNeverCrash) {
  const std::string link = with_query("sni=a.example&alpn=h3,h2&congestion_control=bbr&insecure=1#name");
  testing::feed_prefixes_and_random_tails(link, "tuic:/@?#=&%-_,.aF09[]", 31, import_tuic);
}

}  // namespace
}  // namespace zorv::importer
