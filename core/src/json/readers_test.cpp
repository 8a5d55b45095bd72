#include "json/readers.hpp"

#include <gtest/gtest.h>

#include "json/json_text.hpp"
#include "json/small_parsers.hpp"

namespace zorv::json {
namespace {

Json parse(std::string_view text) { return Json::parse(text); }

TEST(GetJsonStr, TrimsAndTreatsNullTextAsAbsent) {
  struct Case {
    const char* name;
    const char* doc;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"nested trimmed", R"({"server":{"host":"  example.com \t"}})", "example.com"},
      {"NULL text", R"({"server":{"host":"NULL"}})", std::nullopt},
      {"blank text", R"({"server":{"host":" \u3000 "}})", std::nullopt},
      {"number", R"({"server":{"host":5}})", std::nullopt},
      {"missing key", R"({"server":{}})", std::nullopt},
      {"step not an object", R"({"server":["host"]})", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(get_json_str(parse(c.doc), {"server", "host"}), c.want);
  }
}

TEST(GetJsonInt, IntegersAndDecimalTextsOnly) {
  struct Case {
    const char* name;
    const char* value;
    std::optional<std::int64_t> want;
  };
  const Case cases[] = {
      {"blanks around negative text", R"(" -17 ")", -17},
      {"plus sign", R"("+8")", 8},
      {"u64 max", "18446744073709551615", std::nullopt},
      {"i64 max", "9223372036854775807", INT64_MAX},
      {"negative number", "-5", -5},
      {"float with zero fraction", "443.0", std::nullopt},
      {"boolean", "true", std::nullopt},
      {"empty text", R"("")", std::nullopt},
      {"sign alone", R"("-")", std::nullopt},
      {"trailing letter", R"("12a")", std::nullopt},
      {"inner blank", R"("1 2")", std::nullopt},
      {"text above i64", R"("9223372036854775808")", std::nullopt},
      {"text i64 min", R"("-9223372036854775808")", INT64_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json doc = {{"port", parse(c.value)}};
    EXPECT_EQ(get_json_int(doc, {"port"}), c.want);
  }
}

TEST(GetJsonFlag, BooleansAndTextsButNotNumbers) {
  struct Case {
    const char* name;
    const char* value;
    std::optional<bool> want;
  };
  const Case cases[] = {
      {"yes any case", R"(" YeS ")", true}, {"one text", R"("1")", true}, {"off", R"("off")", false},
      {"empty text", R"("")", false},       {"false", "false", false},    {"number one", "1", std::nullopt},
      {"null", "null", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json doc = {{"insecure", parse(c.value)}};
    EXPECT_EQ(get_json_flag(doc, {"insecure"}), c.want);
  }
  EXPECT_EQ(get_json_flag(Json::object(), {"insecure"}), std::nullopt);
}

TEST(GetJsonStrList, NonEmptyArraysOfStringsOnly) {
  using List = std::vector<std::string>;
  struct Case {
    const char* name;
    const char* value;
    std::optional<List> want;
  };
  const Case cases[] = {
      {"string and empty string", R"(["a",""])", List{"a", ""}},
      {"kept untrimmed", R"([" h2 "])", List{" h2 "}},
      {"string and number", R"(["a",1])", std::nullopt},
      {"empty array", "[]", std::nullopt},
      {"comma text", R"("a,b")", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json doc = {{"server", {{"alpn", parse(c.value)}}}};
    EXPECT_EQ(get_json_str_list(doc, {"server", "alpn"}), c.want);
  }
}

TEST(ToJsonText, CompactSortedWithMinimalEscapes) {
  const Json value = parse(R"({"b":1,"a":"x/y\u0001"})");
  EXPECT_EQ(to_json_text(value), R"({"a":"x/y\u0001","b":1})");
  const Json escapes = {{"s", std::string("\"\\\b\t\n\f\r\x1f\x7f\xC3\xA9")}, {"f", 2.0}, {"n", nullptr}};
  EXPECT_EQ(to_json_text(escapes), "{\"f\":2.0,\"n\":null,\"s\":\"\\\"\\\\\\b\\t\\n\\f\\r\\u001f\x7f\xC3\xA9\"}");
}

TEST(ToJsonText, NeverThrowsOnIllFormedText) {
  const Json value = {{"k", std::string("a\xFF")}};
  EXPECT_EQ(to_json_text(value), "{\"k\":\"a\xEF\xBF\xBD\"}");
}

TEST(SmallParsers, CanonicalDecimalId) {
  for (const char* yes : {"0", "7", "4294967295", "1234567890"}) EXPECT_TRUE(is_canonical_decimal_id(yes)) << yes;
  for (const char* no : {"0123", "12345678901", "", "12a", "-1", "00"}) EXPECT_FALSE(is_canonical_decimal_id(no)) << no;
}

TEST(SmallParsers, TierName) {
  EXPECT_EQ(parse_tier_name("vip"), NodeTier::kVip);
  EXPECT_EQ(parse_tier_name("PreMium"), NodeTier::kPremium);
  EXPECT_EQ(parse_tier_name(" VIP"), std::nullopt);
  EXPECT_EQ(parse_tier_name(""), std::nullopt);
  EXPECT_EQ(parse_tier_name(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace zorv::json
