#include "decimal.hpp"

#include <gtest/gtest.h>

namespace zorv {
namespace {

// Each reader's rule as it states it where it reads: the points the formats differ on.
constexpr DecimalRule kLinkPort{.plus_sign = false, .leading_zeros = true, .max_digits = 0, .max = 65535};
constexpr DecimalRule kProbePort{.plus_sign = false, .leading_zeros = true, .max_digits = 5, .max = 65535};
constexpr DecimalRule kPortText{.plus_sign = true, .leading_zeros = true, .max_digits = 0, .max = 65535};
constexpr DecimalRule kLiteralOctet{.plus_sign = false, .leading_zeros = false, .max_digits = 3, .max = 255};
constexpr DecimalRule kNameOctet{.plus_sign = false, .leading_zeros = true, .max_digits = 3, .max = 255};
constexpr DecimalRule kHopDigits{.plus_sign = false, .leading_zeros = true, .max_digits = 5, .max = UINT32_MAX};
constexpr DecimalRule kEarlyData{.plus_sign = true, .leading_zeros = true, .max_digits = 0, .max = UINT32_MAX};
constexpr DecimalRule kCounter{.plus_sign = true, .leading_zeros = true, .max_digits = 0, .max = UINT64_MAX};
constexpr DecimalRule kDecimalId{.plus_sign = false, .leading_zeros = false, .max_digits = 10, .max = UINT64_MAX};
constexpr DecimalRule kStatusCode{
    .plus_sign = false, .leading_zeros = true, .max_digits = 3, .max = 999, .min_digits = 3};

TEST(ParseDecimal, EachReadersRuleAtItsEdges) {
  struct DecimalCase {
    std::string_view name;
    DecimalRule rule;
    std::string_view text;
    std::optional<std::uint64_t> want;
  };
  const DecimalCase cases[] = {
      {"link port: plain", kLinkPort, "443", 443},
      {"link port: no plus", kLinkPort, "+443", std::nullopt},
      {"link port: no minus", kLinkPort, "-1", std::nullopt},
      {"link port: leading zeros at any width", kLinkPort, "000000065535", 65535},
      {"link port: past the maximum", kLinkPort, "65536", std::nullopt},
      {"link port: empty", kLinkPort, "", std::nullopt},
      {"probe port: five digits at most", kProbePort, "065535", std::nullopt},
      {"probe port: five digits", kProbePort, "00080", 80},
      {"probe port: no plus", kProbePort, "+80", std::nullopt},
      {"port text: one plus", kPortText, "+8443", 8443},
      {"port text: plus alone", kPortText, "+", std::nullopt},
      {"port text: two pluses", kPortText, "++1", std::nullopt},
      {"port text: plus then minus", kPortText, "+-1", std::nullopt},
      {"port text: leading zeros", kPortText, "+0065535", 65535},
      {"port text: space", kPortText, " 1", std::nullopt},
      {"literal octet: zero", kLiteralOctet, "0", 0},
      {"literal octet: leading zero", kLiteralOctet, "010", std::nullopt},
      {"literal octet: double zero", kLiteralOctet, "00", std::nullopt},
      {"literal octet: past 255", kLiteralOctet, "256", std::nullopt},
      {"literal octet: four digits", kLiteralOctet, "1000", std::nullopt},
      {"name octet: leading zero", kNameOctet, "010", 10},
      {"name octet: four digits even when small", kNameOctet, "0010", std::nullopt},
      {"hop digits: width, not value", kHopDigits, "99999", 99999},
      {"hop digits: six digits", kHopDigits, "000001", std::nullopt},
      {"early data: 32 bits", kEarlyData, "+4294967295", 4294967295u},
      {"early data: past 32 bits", kEarlyData, "4294967296", std::nullopt},
      {"counter: 64 bits", kCounter, "18446744073709551615", UINT64_MAX},
      {"counter: overflow", kCounter, "18446744073709551616", std::nullopt},
      {"counter: far past 64 bits", kCounter, "99999999999999999999999", std::nullopt},
      {"decimal id: ten digits", kDecimalId, "4294967295", 4294967295u},
      {"decimal id: eleven digits", kDecimalId, "12345678901", std::nullopt},
      {"decimal id: zero", kDecimalId, "0", 0},
      {"decimal id: leading zero", kDecimalId, "0123", std::nullopt},
      {"status code: three digits", kStatusCode, "204", 204},
      {"status code: leading zero", kStatusCode, "099", 99},
      {"status code: two digits", kStatusCode, "20", std::nullopt},
      {"status code: four digits", kStatusCode, "2000", std::nullopt},
      {"status code: no plus", kStatusCode, "+20", std::nullopt},
      {"a maximum below ten",
       {.plus_sign = false, .leading_zeros = true, .max_digits = 0, .max = 5},
       "7",
       std::nullopt},
  };
  for (const DecimalCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_decimal(c.text, c.rule), c.want);
  }
}

TEST(IsAsciiDigits, OnlyDigitsAndAtLeastOne) {
  EXPECT_TRUE(is_ascii_digits("0"));
  EXPECT_TRUE(is_ascii_digits("0123456789"));
  EXPECT_FALSE(is_ascii_digits(""));
  EXPECT_FALSE(is_ascii_digits("+1"));
  EXPECT_FALSE(is_ascii_digits("1 "));
  EXPECT_FALSE(is_ascii_digits("\xD9\xA1"));  // ARABIC-INDIC DIGIT ONE
}

}  // namespace
}  // namespace zorv
