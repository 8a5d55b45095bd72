#include "json/json_guard.hpp"

#include <string>

#include <gtest/gtest.h>

#include "json/json_test_support.hpp"

namespace zorv::json {
namespace {

using namespace std::string_literals;

using testing::nested;

TEST(CheckJsonText, RefusesWhatNlohmannWouldLetThrough) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::size_t> max_depth;
    std::optional<TextFault> want;
  };
  const Case cases[] = {
      {"plain object", R"({"a":[1,"x"]})", 127, std::nullopt},
      {"non-ASCII text", "{\"a\":\"caf\xC3\xA9 \xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\"}", 127, std::nullopt},
      {"NUL then junk", "{\"records\":[]}\0junk"s, 127, TextFault::kNulByte},
      {"NUL inside a string", "{\"a\":\"x\0y\"}"s, std::nullopt, TextFault::kNulByte},
      {"byte-order mark", "\xEF\xBB\xBF{}", 127, TextFault::kByteOrderMark},
      {"lone continuation byte", "{\"a\":\"\x80\"}", 127, TextFault::kNotUtf8},
      {"overlong slash", "{\"a\":\"\xC0\xAF\"}", 127, TextFault::kNotUtf8},
      {"surrogate", "[\"\xED\xA0\x80\"]", 127, TextFault::kNotUtf8},
      {"truncated sequence at the end", "[\"\xE2\x82", 127, TextFault::kNotUtf8},
      {"127 levels", nested(127), 127, std::nullopt},
      {"128 levels", nested(128), 127, TextFault::kTooDeep},
      {"no limit given", nested(5000), std::nullopt, std::nullopt},
      {"brackets in strings do not count", "[\"" + std::string(300, '[') + "\"]", 2, std::nullopt},
      {"escaped quote keeps the string open", R"(["\"[[[["])", 1, std::nullopt},
      {"escaped backslash closes it", R"(["\\",[[1]]])", 2, TextFault::kTooDeep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(check_json_text(c.text, c.max_depth), c.want);
  }
}

TEST(ParseJsonText, OneValueWithWhiteSpaceAroundIt) {
  EXPECT_EQ(parse_json_text(" \t\r\n{\"a\":1}\n", 8), nlohmann::json({{"a", 1}}));
  EXPECT_EQ(parse_json_text(R"({"a":1,"a":2})", 8), nlohmann::json({{"a", 2}}));
  for (const std::string& refused : {""s, " "s, "{} x"s, "{}{}"s, "{\"a\":1}\0{"s, "\xEF\xBB\xBF{}"s, nested(9)}) {
    SCOPED_TRACE(refused);
    EXPECT_EQ(parse_json_text(refused, 8), std::nullopt);
  }
}

TEST(IsNestedDeeperThan, CountsTheValueItselfAsLevelOne) {
  EXPECT_FALSE(is_nested_deeper_than(nlohmann::json(5), 0));
  EXPECT_FALSE(is_nested_deeper_than(nlohmann::json::parse(nested(3)), 3));
  EXPECT_TRUE(is_nested_deeper_than(nlohmann::json::parse(nested(4)), 3));
  EXPECT_TRUE(is_nested_deeper_than(nlohmann::json::parse(R"({"a":1,"b":{"c":[[]]}})"), 3));
  // Built without recursion, measured without recursion.
  nlohmann::json deep = nlohmann::json::array();
  nlohmann::json* innermost = &deep;
  for (int i = 0; i < 100000; ++i) innermost = &innermost->emplace_back(nlohmann::json::array());
  EXPECT_TRUE(is_nested_deeper_than(deep, 127));
}

}  // namespace
}  // namespace zorv::json
