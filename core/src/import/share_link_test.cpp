/*
 * Checks how a share link is cut into host, user info, port, query and fragment, and which error
 * comes back when it can't be. Accepted links are compared field by field, refused ones by error
 * code and detail. Several refused links hold two faults at once, so the order of the checks is
 * tested along with the checks themselves. A last test covers percent-decoding on its own, without
 * a link around it.
 */
#include "import/share_link.hpp"

#include <gtest/gtest.h>

namespace zorv::importer {
namespace {

using enum ImportErrorCode;

// The host keeps its upper case, and "%20" in the fragment comes back as a space. "/some/path"
// turns up in none of the compared parts.
TEST(SplitShareLink, TakesAVlessLinkApart) {
  const auto link = split_share_link(
      "vless://0b5f6e2c-3a4d-4e5f-8a9b-0c1d2e3f4a5b@Example.COM:443/some/path?type=ws&security=tls#My%20Server");
  ASSERT_TRUE(link.ok());
  EXPECT_EQ(link->host, "Example.COM");
  EXPECT_EQ(link->user_info, "0b5f6e2c-3a4d-4e5f-8a9b-0c1d2e3f4a5b");
  EXPECT_EQ(link->port_text, "443");
  EXPECT_EQ(link->port, 443);
  EXPECT_EQ(link->fragment, "My Server");
  // The size is asserted first because `begin()` and `rbegin()` may not be dereferenced on an
  // empty map. The link writes "type" before "security", yet iteration starts at "security": the
  // map is ordered by key, not by place in the link.
  ASSERT_EQ(link->query.size(), 2u);
  EXPECT_EQ(link->query.begin()->first, "security");
  EXPECT_EQ(link->query.rbegin()->first, "type");
}

// The encoded "@" ends up inside the user info, and the brackets are stripped from the host, whose
// own colons are not taken for the start of a port.
TEST(SplitShareLink, EncodedAtInUserInfoBeforeBracketedIpv6) {
  const auto link = split_share_link("trojan://p%40ss@[2001:db8::1]:443");
  ASSERT_TRUE(link.ok());
  EXPECT_EQ(link->host, "2001:db8::1");
  EXPECT_EQ(link->user_info, "p@ss");
  EXPECT_EQ(link->port, 443);
}

// Optional fields tell absent from empty: "@host.example" gives an empty user info, a link with no
// "@" gives none. Port text and port number are separate results, so "00443" keeps its zeros
// beside the number 443, and "443,8000-9000" keeps its text with no number at all.
TEST(SplitShareLink, AuthorityParts) {
  struct Case {
    const char* name;
    const char* link;
    std::string host;
    std::optional<std::string> user_info;
    std::optional<std::string> port_text;
    std::optional<std::uint16_t> port;
  };
  const Case cases[] = {
      {"last at splits", "trojan://a@b@host.example:1", "host.example", "a@b", "1", 1},
      {"no user info", "tuic://host.example:8443", "host.example", std::nullopt, "8443", 8443},
      {"empty user info", "trojan://@host.example:1", "host.example", "", "1", 1},
      {"leading zeros", "vless://u@h.example:00443", "h.example", "u", "00443", 443},
      {"port list kept as text", "hy2://p@h.example:443,8000-9000", "h.example", "p", "443,8000-9000", std::nullopt},
      {"empty port text is absent", "hy2://p@h.example:", "h.example", "p", std::nullopt, std::nullopt},
      {"no port", "hy2://p@h.example", "h.example", "p", std::nullopt, std::nullopt},
      {"bracketed without port", "hy2://p@[::1]", "::1", "p", std::nullopt, std::nullopt},
      {"path after authority dropped", "vless://u@h.example:1/x:y@z", "h.example", "u", "1", 1},
      {"plus stays plus", "ss://a+b%2Bc@h.example:1", "h.example", "a+b+c", "1", 1},
      {"ipv4", "trojan://p@192.168.0.1:1", "192.168.0.1", "p", "1", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto link = split_share_link(c.link);
    // A refused link ends the whole test here, since the lines below dereference the result. The
    // code and detail are streamed to show why it was refused.
    ASSERT_TRUE(link.ok()) << import_error_code_name(link.error().code) << " " << link.error().detail.value_or("");
    EXPECT_EQ(link->host, c.host);
    EXPECT_EQ(link->user_info, c.user_info);
    EXPECT_EQ(link->port_text, c.port_text);
    EXPECT_EQ(link->port, c.port);
  }
}

// Only the first "#" separates, so "#a#b c\t" yields "a#b c\t". The space and tab pass here,
// though the same characters before the fragment make a link malformed.
TEST(SplitShareLink, FragmentPresentButEmptyIsKept) {
  const auto empty = split_share_link("trojan://p@h.example:1#");
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->fragment, "");
  const auto none = split_share_link("trojan://p@h.example:1");
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none->fragment, std::nullopt);
  const auto second_hash = split_share_link("trojan://p@h.example:1#a#b c\t");
  ASSERT_TRUE(second_hash.ok());
  EXPECT_EQ(second_hash->fragment, "a#b c\t");
}

// "SNI=a" and "sni=b" fold into one key and the later value stays. "=x" and the empty piece
// between "&&" leave no entry, while "flag" gets an empty value. "%20Host%20" is decoded, then
// trimmed and lowered to "host"; its value "V%41L" becomes "VAL" with its case kept.
TEST(SplitShareLink, QueryKeysNormalisedLastWins) {
  const auto link = split_share_link("vless://u@h.example:1?SNI=a&sni=b&=x&&flag&%20Host%20=V%41L&empty=#n");
  ASSERT_TRUE(link.ok());
  const QueryMap want = {{"sni", "b"}, {"flag", ""}, {"host", "VAL"}, {"empty", ""}};
  EXPECT_EQ(link->query, want);
}

// Rows with two faults fix which one is reported: a bad fragment escape wins over a bad host, a
// bad user info escape over a bad port, the host over the port, and the port over a bad query
// escape. Moving a check in the splitter changes these results.
TEST(SplitShareLink, RefusalsInOrder) {
  struct Case {
    const char* name;
    std::string link;
    ImportError want;
  };
  const Case cases[] = {
      {"space before fragment", "vless://u@h.example:1?a=b c#name", import_error(MALFORMED)},
      {"tab in user info", "vless://u\t@h.example:1", import_error(MALFORMED)},
      {"DEL", "vless://u@h.example:1?\x7F", import_error(MALFORMED)},
      {"C1 control", "vless://u@h.example:1?a=\xC2\x85", import_error(MALFORMED)},
      {"no-break space", "vless://u@h.example:1?a=\xC2\xA0", import_error(MALFORMED)},
      {"ideographic space", "vless://u@h.example\xE3\x80\x80:1", import_error(MALFORMED)},
      {"no separator", "vless:/u@h.example:1", import_error(MALFORMED)},
      {"bad fragment escape before bad host", "vless://u@bad_host!:1#%zz", import_error(MALFORMED)},
      {"bad user info escape before bad port", "vless://%4@h.example:99999", import_error(MALFORMED)},
      {"escape forming invalid UTF-8", "vless://%C3%28@h.example:1", import_error(MALFORMED)},
      {"percent at end", "vless://u@h.example:1?a=%", import_error(MALFORMED)},
      {"percent with one digit", "vless://u@h.example:1?a=%4", import_error(MALFORMED)},
      {"unclosed bracket", "vless://u@[::1:443", import_error(MALFORMED)},
      {"junk after bracket", "vless://u@[::1]x:443", import_error(MALFORMED)},
      {"empty brackets", "vless://u@[]:443", import_error(INVALID_VALUE, "host")},
      {"name in brackets", "vless://u@[example.com]:443", import_error(INVALID_VALUE, "host")},
      {"unbracketed ipv6 with port", "vless://u@2001:db8::1:443", import_error(INVALID_VALUE, "host")},
      {"empty host", "vless://u@:443", import_error(MISSING_FIELD, "host")},
      {"slash in user info cuts authority", "vless://pa!ss/b@h.example:1", import_error(INVALID_VALUE, "host")},
      {"bad host name", "vless://u@-h.example:1", import_error(INVALID_VALUE, "host")},
      {"host before port", "vless://u@bad!:0", import_error(INVALID_VALUE, "host")},
      {"port 0", "vless://u@h.example:0", import_error(INVALID_VALUE, "port")},
      {"port 65536", "vless://u@h.example:65536", import_error(INVALID_VALUE, "port")},
      {"port with letter", "vless://u@h.example:443a", import_error(INVALID_VALUE, "port")},
      {"very long port", "vless://u@h.example:" + std::string(40, '9'), import_error(INVALID_VALUE, "port")},
      {"port before query escape", "vless://u@h.example:0?a=%", import_error(INVALID_VALUE, "port")},
      {"bad query key escape", "vless://u@h.example:1?%G1=a", import_error(MALFORMED)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto link = split_share_link(c.link);
    ASSERT_FALSE(link.ok());
    // Codes are compared through their names so that a failure prints readable text.
    EXPECT_EQ(import_error_code_name(link.error().code), import_error_code_name(c.want.code));
    EXPECT_EQ(link.error().detail, c.want.detail);
  }
}

// Hex digits count in either case, and "+" is not turned into a space. Three escapes may form one
// character, as in "%E2%9C%93". "%%41" fails because the second "%" is no hex digit, and "%FF"
// because that byte never occurs in UTF-8.
TEST(PercentDecodeComponent, Escapes) {
  EXPECT_EQ(*percent_decode_component("a%2fb%2Fc"), "a/b/c");
  EXPECT_EQ(*percent_decode_component("a+b"), "a+b");
  EXPECT_EQ(*percent_decode_component("%E2%9C%93"), "\xE2\x9C\x93");
  EXPECT_EQ(*percent_decode_component(""), "");
  EXPECT_FALSE(percent_decode_component("%").ok());
  EXPECT_FALSE(percent_decode_component("%%41").ok());
  EXPECT_FALSE(percent_decode_component("%FF").ok());
}

}  // namespace
}  // namespace zorv::importer
