#include "json/ordered_json_writer.hpp"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace zorv::json {
namespace {

TEST(StoreFloat, ShortestFormWithTheStoreLayout) {
  struct Case {
    double value;
    std::string_view want;
  };
  const Case cases[] = {
      {812, "812.0"},
      {0.25, "0.25"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.0, "1.0"},
      {250, "250.0"},
      {0.00001, "0.00001"},
      {0.000012345, "0.000012345"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e15, "1000000000000000.0"},
      {9999999999999998.0, "9999999999999998.0"},
      {1e16, "1e+16"},
      {1.5e300, "1.5e+300"},
      {2.5e-6, "2.5e-6"},
      {9.99e-6, "9.99e-6"},
      {-812.5, "-812.5"},
      {-2.5e-6, "-2.5e-6"},
      {123456.789, "123456.789"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(format_json_float(c.value), c.want);
  }
}

TEST(StoreFloat, NonFiniteIsNull) {
  EXPECT_EQ(format_json_float(std::nan("")), "null");
  EXPECT_EQ(format_json_float(std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(format_json_float(-std::numeric_limits<double>::infinity()), "null");
}

TEST(StoreString, EscapesOnlyQuoteBackslashAndControls) {
  struct Case {
    std::string_view name, in, want;
  };
  const Case cases[] = {
      {"plain", "abc", R"("abc")"},
      {"quote and backslash", "a\"b\\c", R"("a\"b\\c")"},
      {"short escapes", "\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {"other controls lower-case hex", std::string_view("\x01\x1f\x00", 3), R"("\u0001\u001f\u0000")"},
      {"slash and DEL unchanged", "a/b\x7f", "\"a/b\x7f\""},
      {"non-ASCII unchanged", "Zürich 東京 😀", "\"Zürich 東京 😀\""},
      {"ill-formed UTF-8 replaced",
       "a\xff"
       "b",
       "\"a\xEF\xBF\xBD"
       "b\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    append_json_string(out, c.in);
    EXPECT_EQ(out, c.want);
  }
}

TEST(StoreWriter, CompactRecordsAndSortedFreeForm) {
  OrderedJsonWriter w;
  w.begin_object();
  w.key("b");
  w.begin_array();
  w.integer(-5);
  w.unsigned_integer(18446744073709551615ULL);
  w.floating(812);
  w.null();
  w.boolean(true);
  w.end_array();
  w.key("a");
  w.free_form(nlohmann::json::parse(R"({"z":[1,{"y":null,"x":"/"}],"a":1.5e-7,"m":{}})"));
  w.key("e");
  w.begin_object();
  w.end_object();
  w.end_object();
  EXPECT_EQ(
      w.output(),
      R"({"b":[-5,18446744073709551615,812.0,null,true],"a":{"a":1.5e-7,"m":{},"z":[1,{"x":"/","y":null}]},"e":{}})");
}

nlohmann::json nested_arrays(int levels) {
  nlohmann::json deep = nlohmann::json::array();
  nlohmann::json* cursor = &deep;
  for (int i = 1; i < levels; ++i) {
    cursor->push_back(nlohmann::json::array());
    cursor = &cursor->back();
  }
  return deep;
}

TEST(StoreWriter, FreeFormBeyondTheReadableDepthIsWrittenAsNull) {
  OrderedJsonWriter at_limit;
  at_limit.free_form(nested_arrays(127));
  EXPECT_EQ(at_limit.output(), std::string(127, '[') + std::string(127, ']'));

  // Inside one object the same value would reach level 128, which no reader accepts.
  OrderedJsonWriter nested;
  nested.begin_object();
  nested.key("p");
  nested.free_form(nested_arrays(127));
  nested.key("q");
  nested.free_form(nested_arrays(126));
  nested.end_object();
  EXPECT_EQ(nested.output(), R"({"p":null,"q":)" + std::string(126, '[') + std::string(126, ']') + "}");

  OrderedJsonWriter very_deep;
  very_deep.free_form(nested_arrays(200000));
  EXPECT_EQ(very_deep.output(), "null");
}

}  // namespace
}  // namespace zorv::json
