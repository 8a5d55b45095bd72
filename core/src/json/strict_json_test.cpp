#include "json/strict_json.hpp"

#include <string>

#include <gtest/gtest.h>

#include "json/json_test_support.hpp"

namespace zorv::json {
namespace {

using namespace std::string_literals;

using testing::nested;

TEST(ParseStrictJson, RefusesWhatTheDomParseWouldKeep) {
  struct Case {
    const char* name;
    std::string text;
    bool want_parsed;
  };
  const Case cases[] = {
      {"plain object", R"({"a":{"b":[1,2]}})", true},
      {"white space around", " \t\r\n{} \n", true},
      {"same key in two objects", R"([{"a":1},{"a":2}])", true},
      {"repeated key", R"({"a":1,"a":1})", false},
      {"repeated key deep inside", R"({"a":[{"b":{"c":1,"c":2}}]})", false},
      {"keys equal once unescaped", R"({"a":1,"\u0061":2})", false},
      {"trailing junk", R"({} x)", false},
      {"two documents", "{}{}", false},
      {"empty", "", false},
      {"NUL after the value", "{}\0"s, false},
      {"128 levels", nested(128), true},
      {"129 levels", nested(129), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_strict_json(c.text).has_value(), c.want_parsed);
  }
}

TEST(ParseStrictJson, KeepsNumberKindsAndValues) {
  const auto doc = parse_strict_json(R"({"u":18446744073709551615,"i":-3,"f":5.0,"s":"x","n":null})");
  ASSERT_TRUE(doc);
  EXPECT_TRUE((*doc)["u"].is_number_unsigned());
  EXPECT_EQ((*doc)["u"].get<std::uint64_t>(), 18446744073709551615ull);
  EXPECT_TRUE((*doc)["i"].is_number_integer());
  EXPECT_TRUE((*doc)["f"].is_number_float());
  EXPECT_EQ((*doc)["s"], "x");
  EXPECT_TRUE((*doc)["n"].is_null());
}

TEST(ParseStrictJson, SmallerLimitIsHonoured) {
  EXPECT_TRUE(parse_strict_json(nested(3), 3).has_value());
  EXPECT_FALSE(parse_strict_json(nested(4), 3).has_value());
}

}  // namespace
}  // namespace zorv::json
