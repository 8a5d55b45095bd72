// The small shared helpers of the share-link handlers: host checks, option readers, names, base64.
#include <gtest/gtest.h>

#include "import/base64_lenient.hpp"
#include "import/display_text.hpp"
#include "import/host_check.hpp"
#include "import/link_options.hpp"

namespace zorv::importer {
namespace {

using enum ImportErrorCode;

TEST(IsValidHost, Table) {
  struct Case {
    const char* text;
    bool want;
  };
  // One trailing dot is accepted and two are not. Brackets belong to the link syntax, so "[::1]"
  // is refused where "::1" passes, and a non-ASCII name is refused as it stands.
  const Case cases[] = {
      {"1.2.3.4", true},
      {"255.255.255.255", true},
      {"0.0.0.0", true},
      {"example.com", true},
      {"example.com.", true},
      {"_srv.ex-ample.com", true},
      {"::1", true},
      {"2001:db8::1", true},
      {"::ffff:1.2.3.4", true},
      {"localhost", true},
      {"999.1.1.1", true},  // all-digit labels are a valid name
      {"", false},
      {".", false},
      {"example..com", false},
      {"-example.com", false},
      {"exa mple.com", false},
      {"example.com..", false},
      {":", false},
      {"[::1]", false},
      {"bücher.de", false},
      {"a:b", false},
      {"g::1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(is_valid_host(c.text), c.want);
  }
  EXPECT_FALSE(is_dotted_ipv4("01.2.3.4"));
  EXPECT_FALSE(is_dotted_ipv4("256.2.3.4"));
  EXPECT_FALSE(is_dotted_ipv4("1.2.3"));
  EXPECT_TRUE(is_valid_host(std::string(63, 'a') + ".com"));
  EXPECT_FALSE(is_valid_host(std::string(64, 'a') + ".com"));
  std::string name_253;
  while (name_253.size() < 253) name_253 += "abcdefghi.";
  // Ten characters at a time overshoot to 260, so the text is cut to exactly 253. A dot left at
  // the end would be read as the trailing dot and not as part of the length, hence the
  // replacement.
  name_253.resize(253);
  if (name_253.back() == '.') name_253.back() = 'x';
  EXPECT_TRUE(is_valid_host(name_253));
  // The trailing dot does not count towards the limit, so these 254 characters pass while 254
  // without a dot fail.
  EXPECT_TRUE(is_valid_host(name_253 + "."));
  EXPECT_FALSE(is_valid_host(name_253 + "x"));
  EXPECT_FALSE(is_ipv6_like(std::string(46, ':')));
  EXPECT_EQ(require_valid_host("bad host", "sni").error(), import_error(INVALID_VALUE, "sni"));
}

TEST(ParseAlpnList, TrimsDropsEmptiesChecksNames) {
  // The star unwraps the result, leaving the optional list. A list of nothing but blanks and
  // commas equals a missing one, and a name given twice is kept twice, in order.
  EXPECT_EQ(*parse_alpn_list(std::nullopt), std::nullopt);
  EXPECT_EQ(*parse_alpn_list(" , ,"), std::nullopt);
  EXPECT_EQ(*parse_alpn_list(" h2 , ,http/1.1,h2"), (std::vector<std::string>{"h2", "http/1.1", "h2"}));
  EXPECT_EQ(parse_alpn_list("h2;x").error(), import_error(INVALID_VALUE, "alpn"));
  EXPECT_EQ(parse_alpn_list(std::string(33, 'a')).error(), import_error(INVALID_VALUE, "alpn"));
  EXPECT_TRUE(parse_alpn_list(std::string(32, 'a')).ok());
}

TEST(ParseQueryFlag, OnlyTrueYesOne) {
  EXPECT_FALSE(parse_query_flag(std::nullopt));
  // Blanks around the value and letter case do not matter, but short or related forms such as "y"
  // and "on" count as false.
  for (const char* yes : {"1", "true", " TRUE ", "Yes"}) EXPECT_TRUE(parse_query_flag(yes)) << yes;
  for (const char* no : {"", "0", "on", "false", "y"}) EXPECT_FALSE(parse_query_flag(no)) << no;
}

TEST(RejectCertPinParams, BlankValuesPass) {
  EXPECT_TRUE(reject_cert_pin_params({{"pcs", " "}, {"vcn", ""}}).ok());
  // With both keys set the error names "pcs", because it is looked at first.
  EXPECT_EQ(reject_cert_pin_params({{"pcs", "x"}, {"vcn", "y"}}).error(), import_error(UNSUPPORTED_OPTION, "pcs"));
  EXPECT_EQ(reject_cert_pin_params({{"vcn", "y"}}).error(), import_error(UNSUPPORTED_OPTION, "vcn"));
}

TEST(CollectKnownParams, UnionEachOnce) {
  constexpr std::array<std::string_view, 2> a = {"zeta", "sni"};
  constexpr std::array<std::string_view, 2> b = {"sni", "alpha"};
  // "sni" is in both lists and must appear once in the result.
  EXPECT_EQ(collect_known_params({a, b}), (KnownKeys{"alpha", "sni", "zeta"}));
}

TEST(KnownKeyLists, SameMembershipAsTheSetMinusExcluded) {
  constexpr std::array<std::string_view, 2> a = {"zeta", "sni"};
  constexpr std::array<std::string_view, 2> b = {"sni", "alpha"};
  KnownKeyLists lists({a, b});
  const KnownKeys set = collect_known_params({a, b});
  // Both lookups have to agree before anything is excluded, since finish_link_import accepts
  // either. The absent, empty and upper-case keys check that neither one matches too much.
  for (std::string_view key : {"alpha", "sni", "zeta", "beta", "", "SNI"}) {
    EXPECT_EQ(lists.contains(key), set.contains(key)) << key;
  }
  lists.exclude("sni");
  EXPECT_FALSE(lists.contains("sni"));
  EXPECT_TRUE(lists.contains("alpha"));
}

TEST(CleanDisplayName, ControlsRemovedTrimmedCut) {
  EXPECT_EQ(clean_display_name(std::nullopt), std::nullopt);
  EXPECT_EQ(clean_display_name("\t\n \r"), std::nullopt);
  EXPECT_EQ(clean_display_name(" \x01My\x7F Server\xC2\x85 "), "My Server");
  const std::string seventy(70, 'x');
  EXPECT_EQ(clean_display_name(seventy), std::string(64, 'x'));
  // The cut counts characters, and a blank left at the cut is trimmed.
  std::string accented;
  // Each accented letter takes two bytes, so 63 of them are 126 bytes but only 63 characters. The
  // blank before "tail" is the 64th, survives the cut and is then trimmed.
  for (int i = 0; i < 63; ++i) accented += "\xC3\xA9";
  EXPECT_EQ(clean_display_name(accented + " tail"), accented);
  // An invalid byte becomes U+FFFD and is not dropped. The literals are split because a, b and c
  // are hex digits and would join the escape before them.
  EXPECT_EQ(clean_display_name("\xFF"
                               "abc"),
            "\xEF\xBF\xBD"
            "abc");
}

// Names come from third parties: an override would show "pay<RLO>gpj.exe<PDF>" as "payexe.jpg".
// Embeddings, overrides and isolates go; the single marks (LRM, RLM, ALM) carry no range and stay.
TEST(CleanDisplayName, DirectionControlsRemovedMarksKept) {
  struct DirectionCase {
    const char* name;
    std::optional<std::string> want;
  };
  // The second row holds nothing but controls, so no name is left. The last row uses U+2065 and
  // U+206A, just outside the isolates U+2066 to U+2069, to pin both ends of the removed range.
  const DirectionCase cases[] = {
      {"pay\u202Egpj.exe\u202C", "paygpj.exe"},
      {"\u202A\u202B\u202C\u202D\u202E", std::nullopt},
      {"\u2066a\u2067b\u2068c\u2069", "abc"},
      {" \u202E Home \u2069 ", "Home"},
      {"a\u200Eb\u200Fc\u061Cd", "a\u200Eb\u200Fc\u061Cd"},
      {"\u2065x\u206Ay", "\u2065x\u206Ay"},
  };
  for (const DirectionCase& c : cases) EXPECT_EQ(clean_display_name(c.name), c.want) << c.name;
  // The cut counts what is kept: 64 letters survive 10 overrides before them.
  std::string spoofed;
  // If the overrides counted, only 54 letters would be left.
  for (int i = 0; i < 10; ++i) spoofed += "\u202E";
  EXPECT_EQ(clean_display_name(spoofed + std::string(70, 'x')), std::string(64, 'x'));
}

TEST(FormatEndpointLabel, BracketsHostsWithColons) {
  EXPECT_EQ(format_endpoint_label("example.com", 443), "example.com:443");
  EXPECT_EQ(format_endpoint_label("2001:db8::1", 8443), "[2001:db8::1]:8443");
}

TEST(DecodeBase64Lenient, Table) {
  struct Case {
    const char* name;
    const char* text;
    std::optional<std::string> want;
  };
  // "YQ" carries 12 bits: 8 make "a" and 4 are left over. "YR" differs only in those 4, which are
  // ignored. One or five characters leave a group of 6 bits, too few for a byte, so they fail.
  // Padding may be missing or excessive at the end but may not stand inside the text.
  const Case cases[] = {
      {"padded", "aGVsbG8=", "hello"},
      {"unpadded", "aGVsbG8", "hello"},
      {"url-safe", "-_8", "\xFB\xFF"},
      {"standard", "+/8=", "\xFB\xFF"},
      {"two chars one byte", "YQ", "a"},
      {"trailing bits accepted", "YR", "a"},
      {"one char alone", "Y", std::nullopt},
      {"five chars", "aGVsb", std::nullopt},
      {"empty", "", std::nullopt},
      {"only padding", "==", std::nullopt},
      {"space inside", "aGVs bG8", std::nullopt},
      {"inner padding", "YQ==YQ", std::nullopt},
      {"many trailing pads", "YQ=====", "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode_base64_lenient(c.text), c.want);
  }
}

}  // namespace
}  // namespace zorv::importer
