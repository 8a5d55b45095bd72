#include "import/decimal_text.hpp"

#include <gtest/gtest.h>

namespace zorv::importer {
namespace {

TEST(ParseUnsignedDecimal, FormAndWidth) {
  struct Case {
    std::string_view text;
    std::uint64_t max;
    std::optional<std::uint64_t> want;
  };
  const Case cases[] = {
      {"443", kMaxU16, 443},
      {"+443", kMaxU16, 443},
      {"0065535", kMaxU16, 65535},
      {"65536", kMaxU16, std::nullopt},
      {"4294967295", kMaxU32, 4294967295u},
      {"4294967296", kMaxU32, std::nullopt},
      {"18446744073709551615", kMaxU64, UINT64_MAX},
      {"18446744073709551616", kMaxU64, std::nullopt},
      {"", kMaxU64, std::nullopt},
      {"+", kMaxU64, std::nullopt},
      {"-1", kMaxU64, std::nullopt},
      {"++1", kMaxU64, std::nullopt},
      {" 1", kMaxU64, std::nullopt},
      {"1.0", kMaxU64, std::nullopt},
      {"1280", 1280, 1280},
      {"1281", 1280, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_unsigned_decimal(c.text, c.max), c.want);
  }
}

TEST(ParseSignedDecimal, SignsAndLimits) {
  EXPECT_EQ(parse_signed_decimal("-2"), -2);
  EXPECT_EQ(parse_signed_decimal("+7"), 7);
  EXPECT_EQ(parse_signed_decimal("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(parse_signed_decimal("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(parse_signed_decimal("9223372036854775808"), std::nullopt);
  EXPECT_EQ(parse_signed_decimal("-"), std::nullopt);
  EXPECT_EQ(parse_signed_decimal("1x"), std::nullopt);
}

}  // namespace
}  // namespace zorv::importer
