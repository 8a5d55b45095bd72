/*
 * Checks the header readers and the base64 decoder directly on strings, with no reply around them.
 * Title and expiry use tables of input and expected value; the JSON headers are tried at and just
 * past their limits, then with deep nesting and broken text. An unreadable map header is expected
 * to come back as an empty map.
 */
#include "server_lists/list_headers.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "server_lists/list_base64.hpp"

namespace zorv::server_lists {
namespace {

TEST(ListTitle, DecodedCleanedAndCut) {
  struct Case {
    const char* name;
    std::string value;
    std::optional<std::string> want;
  };
  // The control-character literal is split because a \x escape takes in the hex digits after it:
  // "\x01B" would be a single character.
  const Case cases[] = {
      {"plain, trimmed", "  My list \t", "My list"},
      {"control characters dropped",
       "A\x01"
       "B\x7F"
       "C\xC2\x85"
       "D",
       "ABCD"},
      {"only control characters", "\x01\x02", std::nullopt},
      {"prefix in any case", "Base64:TXkgbGlzdA", "My list"},
      {"undecodable base64", "base64:***", std::nullopt},
      {"64 characters of two bytes",
       [] {
         // 70 characters of two bytes go in and 64 come out, which is 128 bytes: the cut counts
         // characters, not bytes.
         std::string s;
         for (int i = 0; i < 70; ++i) s += "\xC3\xA9";
         return s;
       }(),
       [] {
         std::string s;
         for (int i = 0; i < 64; ++i) s += "\xC3\xA9";
         return s;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_list_title(c.value), c.want);
  }
}

TEST(ListExpiry, FirstPositiveExpirePart) {
  struct Case {
    const char* name;
    std::string value;
    std::optional<std::int64_t> want;
  };
  // 9223372036854776 s is the first count whose milliseconds overflow, so the 3 after it is used.
  // In the row of signs, one plus is the most allowed and "0007" is the first readable part,
  // giving 7000.
  const Case cases[] = {
      {"zero then upper case with spaces", "expire=0; EXPIRE = 1700000000", 1'700'000'000'000},
      {"plus sign", "expire=+12", 12'000},
      {"negative passed over", "expire=-5;expire=7", 7'000},
      {"one plus only, leading zeros kept", "expire=+-5;expire=++6;expire=- 6;expire=0007", 7'000},
      {"overflowing ms passed over", "expire=9223372036854776;expire=3", 3'000},
      {"beyond 64 bits passed over", "expire=99999999999999999999", std::nullopt},
      {"not digits", "expire=12a; expire=", std::nullopt},
      {"no equals sign", "expire 5", std::nullopt},
      {"no positive part", "upload=1; download=2", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_list_expiry(c.value), c.want);
  }
}

TEST(NodeHeaders, MemberLimitsAndKeyLengths) {
  std::string tiers = "{";
  // Numbering from 1000 keeps the keys at four digits, so key order is also numeric order.
  for (int i = 0; i < 120; ++i) tiers += (i ? "," : "") + std::string("\"k") + std::to_string(1000 + i) + "\":\"VIP\"";
  tiers += "}";
  EXPECT_EQ(read_node_tiers(tiers).size(), kMaxNodeTierMembers) << "only the first 100 members are looked at";
  EXPECT_EQ(read_node_tiers(R"({"":"vip","x":"Premium"})"),
            (std::map<std::string, std::string>{{"", "VIP"}, {"x", "PREMIUM"}}));
  // 65 characters, one past the longest tier key.
  EXPECT_TRUE(read_node_tiers("{\"" + std::string(65, 'k') + "\":\"VIP\"}").empty());
  EXPECT_TRUE(read_node_tiers("[\"VIP\"]").empty());
  EXPECT_TRUE(read_node_tiers("base64:!!").empty());

  EXPECT_EQ(read_node_selection("{\"" + std::string(150, 'k') + "\":false}").size(), 1u);
  EXPECT_TRUE(read_node_selection("{\"" + std::string(151, 'k') + "\":false}").empty());
  // Without the padding "a" would be read; the padding alone is as long as the limit, so the whole
  // text goes past it.
  std::string large = R"({"a":true,"pad":")" + std::string(kMaxNodeSelectionBytes, 'p') + "\"}";
  EXPECT_TRUE(read_node_selection(large).empty()) << "a text over 32768 bytes is not read";
}

// A member nested deeper than any header needs is simply not a tier or a flag; the others stay.
TEST(NodeHeaders, ADeepMemberCostsOnlyItself) {
  // 300 arrays inside each other. Placed between two good members, they show that depth returns to
  // 1 and the later member is still kept.
  const std::string deep = std::string(300, '[') + std::string(300, ']');
  EXPECT_EQ(read_node_tiers(R"({"a":"VIP","b":)" + deep + R"(,"c":"premium"})"),
            (std::map<std::string, std::string>{{"a", "VIP"}, {"c", "PREMIUM"}}));
  EXPECT_EQ(read_node_selection(R"({"a":true,"b":{"x":)" + deep + R"(},"c":false})"),
            (std::map<std::string, bool>{{"a", true}, {"c", false}}));
  EXPECT_TRUE(read_node_tiers(deep).empty());
  EXPECT_TRUE(read_node_selection(R"("VIP")").empty());
  // "a" has been seen by the time the missing brace is found, yet nothing of a text that fails to
  // parse is given out.
  EXPECT_TRUE(read_node_selection(R"({"a":true)").empty()) << "a broken text is no object";
}

TEST(DecodeListBase64, LenientAlphabetAndWhiteSpace) {
  // Without white space this is "aGk_Pg==": "aGk_" gives "hi?" and "Pg==" gives ">". U+00A0 is
  // dropped as well, though it is not ASCII.
  EXPECT_EQ(decode_list_base64(" aGk_\r\n P\u00A0g== "), std::optional<std::string>("hi?>"));
  // Decodes to the single byte FF, which cannot occur in UTF-8.
  EXPECT_EQ(decode_list_base64("/w=="), std::nullopt) << "the bytes must be UTF-8";
  EXPECT_EQ(decode_list_base64("aGk*"), std::nullopt);
}

}  // namespace
}  // namespace zorv::server_lists
