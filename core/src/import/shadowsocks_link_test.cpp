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

// Compared as text, so key order counts: keys stand in ascending order at each level.
constexpr std::string_view kExpectedPayload =
    R"({"config":{"method":"chacha20-ietf-poly1305","password":"pa:ss@wd","protocol":"shadowsocks",)"
    R"("server":{"host":"198.51.100.7","ipv6Ready":false,"port":8388},"transport":"SHADOWSOCKS"},)"
    R"("transport":"SHADOWSOCKS"})";

// The cipher ends at the first colon and the user information at the last "@", so "pa:ss@wd" stays
// whole even when written raw. In the older form the "@" of the password is escaped to "%40"
// during the rewrite and decoded again by the splitter. Scheme and cipher are accepted in upper
// case, and the payload holds the cipher in lower case.
TEST(ShadowsocksLink, SameServerInThreeFormsGivesOnePayload) {
  struct Case {
    std::string_view name;
    std::string_view link;
  };
  // "chacha20-ietf-poly1305:pa:ss@wd" at 198.51.100.7:8388, named "Office".
  const Case cases[] = {
      {"base64 user info", "ss://Y2hhY2hhMjAtaWV0Zi1wb2x5MTMwNTpwYTpzc0B3ZA==@198.51.100.7:8388#Office"},
      {"base64 user info unpadded, with a path",
       "ss://Y2hhY2hhMjAtaWV0Zi1wb2x5MTMwNTpwYTpzc0B3ZA@198.51.100.7:8388/#Office"},
      {"clear user info", "ss://chacha20-ietf-poly1305:pa:ss%40wd@198.51.100.7:8388#Office"},
      {"clear user info with a raw @", "SS://CHACHA20-IETF-POLY1305:pa:ss@wd@198.51.100.7:8388#Office"},
      {"older whole-base64 form", "ss://Y2hhY2hhMjAtaWV0Zi1wb2x5MTMwNTpwYTpzc0B3ZEAxOTguNTEuMTAwLjc6ODM4OA==#Office"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImportResult result = import_shadowsocks_link(c.link);
    ASSERT_TRUE(result) << describe(result.error());
    EXPECT_EQ(config_payload_text(result->payload), kExpectedPayload);
    EXPECT_EQ(result->suggested_name, "Office");
    EXPECT_EQ(result->endpoint_label, "198.51.100.7:8388");
    EXPECT_EQ(result->protocol_display_name, "Shadowsocks");
    EXPECT_EQ(result->transport, PayloadTransport::kShadowsocks);
    EXPECT_FALSE(result->insecure_tls);
    EXPECT_TRUE(result->ignored_parameters.empty());
  }
}

TEST(ShadowsocksLink, Base64WithSlashOrSpecialPasswordSurvives) {
  struct Case {
    std::string_view name;
    std::string_view link;
    std::string_view password;
  };
  // A "/" in base64 user information is written as "%2F" before the split, because the splitter
  // ends the authority at the first "/", and comes back when the user information is decoded. The
  // older form is base64-decoded before any split, and its password is then escaped. A clear
  // password is percent-decoded once: "a%25b%2Fc" gives "a%b/c".
  const Case cases[] = {
      // base64 of "aes-256-gcm:p>?~" holds "/".
      {"slash in base64 user info", "ss://YWVzLTI1Ni1nY206cD4/fg==@example.com:443", "p>?~"},
      {"slash in older form", "ss://YWVzLTI1Ni1nY206YWJjPz4/QGV4YW1wbGUuY29tOjQ0Mw", "abc?>?"},
      {"percent and slash in clear password", "ss://aes-128-gcm:a%25b%2Fc@example.com:443", "a%b/c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImportResult result = import_shadowsocks_link(c.link);
    ASSERT_TRUE(result) << describe(result.error());
    EXPECT_EQ(result->payload["config"]["password"], c.password);
    // Without a fragment the name is built from the protocol and the host.
    EXPECT_EQ(result->suggested_name, "Shadowsocks example.com");
  }
}

TEST(ShadowsocksLink, Refusals) {
  struct Case {
    std::string_view name;
    std::string_view link;
    ImportErrorCode code;
    std::optional<std::string> detail;
  };
  // Cases with two faults fix the order of checks: plug-in, then cipher, then missing port. Port 0
  // fails in the splitter, before any of these, while "1,2" splits well but leaves no numeric port
  // and so counts as missing. The older form without "@" is not rewritten, so its base64 text is
  // read as a host with no user information, and the method is what is missing.
  const Case cases[] = {
      {"stream cipher", "ss://rc4-md5:secret@example.com:8388", UNSUPPORTED_OPTION, "method=rc4-md5"},
      {"chacha without ietf", "ss://CHACHA20-POLY1305:secret@example.com:8388", UNSUPPORTED_OPTION,
       "method=chacha20-poly1305"},
      {"no cipher at all", "ss://none:secret@example.com:8388", UNSUPPORTED_OPTION, "method=none"},
      {"plug-in with options", "ss://aes-128-gcm:secret@example.com:8388/?plugin=obfs-local%3Bobfs%3Dhttp",
       UNSUPPORTED_OPTION, "plugin=obfs-local"},
      {"plug-in key in upper case", "ss://aes-128-gcm:secret@example.com:8388?PLUGIN=v2ray-plugin", UNSUPPORTED_OPTION,
       "plugin=v2ray-plugin"},
      {"plug-in before the cipher", "ss://rc4-md5:secret@example.com:8388?plugin=x", UNSUPPORTED_OPTION, "plugin=x"},
      {"no user info", "ss://example.com:8388", MISSING_FIELD, "method"},
      {"empty cipher", "ss://:secret@example.com:8388", MISSING_FIELD, "method"},
      {"no colon", "ss://justapassword@example.com:8388", MISSING_FIELD, "password"},
      {"empty password", "ss://aes-128-gcm:@example.com:8388", MISSING_FIELD, "password"},
      {"no port", "ss://aes-128-gcm:secret@example.com", MISSING_FIELD, "port"},
      {"bad cipher before missing port", "ss://rc4-md5:secret@example.com", UNSUPPORTED_OPTION, "method=rc4-md5"},
      {"port list", "ss://aes-128-gcm:secret@example.com:1,2", MISSING_FIELD, "port"},
      {"older form without @", "ss://YWVzLTEyOC1nY206c2VjcmV0", MISSING_FIELD, "method"},
      {"older form not base64", "ss://!!!", INVALID_VALUE, "host"},
      {"space in the link", "ss://aes-128-gcm:se cret@example.com:8388", MALFORMED, std::nullopt},
      {"bad port", "ss://aes-128-gcm:secret@example.com:0", INVALID_VALUE, "port"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImportResult result = import_shadowsocks_link(c.link);
    ASSERT_FALSE(result);
    EXPECT_EQ(describe(result.error()), describe((ImportError{c.code, c.detail})));
  }
}

TEST(ShadowsocksLink, ListsEveryOtherQueryKey) {
  // An empty plugin value counts as no plug-in, and the key is known, so it is not listed as
  // ignored. Other keys are listed even when their value is empty, in lower case and ascending
  // order. The empty fragment gives the default name, and the IPv6 brackets appear in the label
  // but not in the name.
  const ImportResult result =
      import_shadowsocks_link("ss://aes-256-gcm:secret@[2001:db8::7]:443/?plugin=&udp=&Zeta=1&group=home#");
  ASSERT_TRUE(result) << describe(result.error());
  EXPECT_EQ(result->ignored_parameters, (std::vector<std::string>{"group", "udp", "zeta"}));
  EXPECT_EQ(result->endpoint_label, "[2001:db8::7]:443");
  EXPECT_EQ(result->suggested_name, "Shadowsocks 2001:db8::7");
  EXPECT_FALSE(result->payload["config"].contains("plugin"));
}

TEST(ShadowsocksLink, ReachedThroughImportConfig) {
  // The space before and the newline after the link must not reach the handler's result: the name
  // is exactly "A".
  const ImportResult result = import_config(" Ss://YWVzLTI1Ni1nY206cD4/fg==@example.com:443#A\n");
  ASSERT_TRUE(result) << describe(result.error());
  EXPECT_EQ(result->suggested_name, "A");
}

TEST(ShadowsocksLink, TruncatedAndRandomLinksNeverCrash) {
  const std::string link = "ss://Y2hhY2hhMjAtaWV0Zi1wb2x5MTMwNTpwYTpzc0B3ZEAxOTguNTEuMTAwLjc6ODM4OA==#Office";
  // The bound is inclusive, so both the empty text and the full link are tried, as well as texts
  // shorter than the scheme.
  for (std::size_t length = 0; length <= link.size(); ++length) {
    SCOPED_TRACE(link.substr(0, length));
    testing::expect_well_formed(import_shadowsocks_link(std::string_view(link).substr(0, length)));
  }
  // The fixed seed lets a failing round be repeated with the same standard library.
  std::mt19937 random(21);
  // Bytes are picked one at a time, so C3 and A9 often come apart and give broken UTF-8 as well as
  // valid letters.
  const std::string_view alphabet = "ss:/@?#=&%:-_+aZ09\x7f\xc3\xa9 ";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  for (int round = 0; round < 5000; ++round) {
    std::string text = "ss://";
    // Lengths run from 0 to 47 characters after the scheme.
    for (int i = round % 48; i > 0; --i) text.push_back(alphabet[pick(random)]);
    SCOPED_TRACE(text);
    testing::expect_well_formed(import_shadowsocks_link(text));
  }
}

}  // namespace
}  // namespace zorv::importer
