// The reader's rules on small records; each record's own table lives beside its file.
#include "store/store_reader.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "store/records_session.hpp"
#include "store/store_codec.hpp"
#include "store/store_test_support.hpp"

namespace zorv::store {
namespace {

using testing::nested;

// Each text is read as four types. What decides is the kind of event the parser reports, not the
// numeric value: negatives arrive as kInteger, values from 0 up as kUnsigned, and a fraction or an
// exponent makes a kFloat. So the integer types refuse `1.0` and `1e3` although both are whole
// numbers, while double takes every kind of number.
TEST(StoreReader, ScalarWidthsAndTypes) {
  struct Case {
    std::string_view name, text;
    bool u32_ok, u64_ok, i64_ok, f64_ok;
  };
  // The rows sit on both sides of each limit. 4294967296 is one past the 32-bit maximum;
  // 18446744073709551615 fits 64 bits unsigned but not signed; 18446744073709551616 is beyond 64
  // bits, so it arrives as a float and only double accepts it.
  const Case cases[] = {
      {"zero", "0", true, true, true, true},
      {"u32 max", "4294967295", true, true, true, true},
      {"beyond u32", "4294967296", false, true, true, true},
      {"i64 max", "9223372036854775807", false, true, true, true},
      {"u64 max", "18446744073709551615", false, true, false, true},
      {"beyond u64", "18446744073709551616", false, false, false, true},
      {"i64 min", "-9223372036854775808", false, false, true, true},
      {"minus one", "-1", false, false, true, true},
      {"one point zero", "1.0", false, false, false, true},
      {"exponent", "1e3", false, false, false, true},
      {"quoted number", "\"1\"", false, false, false, false},
      {"null", "null", false, false, false, false},
      {"true", "true", false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_store_text_as<std::uint32_t>(c.text).ok(), c.u32_ok);
    EXPECT_EQ(read_store_text_as<std::uint64_t>(c.text).ok(), c.u64_ok);
    EXPECT_EQ(read_store_text_as<std::int64_t>(c.text).ok(), c.i64_ok);
    EXPECT_EQ(read_store_text_as<double>(c.text).ok(), c.f64_ok);
  }
  // The table checks acceptance alone; these lines check the values. A detour through double would
  // round 18446744073709551615 up to 18446744073709551616.
  EXPECT_EQ(*read_store_text_as<std::uint64_t>("18446744073709551615"), 18446744073709551615ULL);
  EXPECT_EQ(*read_store_text_as<std::int64_t>("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(*read_store_text_as<double>("812"), 812.0);
}

TEST(StoreReader, FlagsTextsAndNull) {
  EXPECT_TRUE(read_store_text_as<bool>("false").ok());
  EXPECT_FALSE(read_store_text_as<bool>("0").ok());
  EXPECT_FALSE(read_store_text_as<bool>("\"true\"").ok());
  EXPECT_EQ(*read_store_text_as<std::string>(R"("a\u00e9\/")"), "a\xC3\xA9/");
  EXPECT_FALSE(read_store_text_as<std::string>("null").ok());
  EXPECT_FALSE(read_store_text_as<std::vector<std::string>>("null").ok()) << "null is never an empty list";
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // argument.
  EXPECT_FALSE((read_store_text_as<std::map<std::string, std::string>>("null").ok()));
  // For an optional, null is a successful read that holds no value, not a failure.
  EXPECT_FALSE(read_store_text_as<std::optional<std::string>>("null")->has_value());
}

TEST(StoreReader, WholeDocumentRules) {
  struct Case {
    std::string_view name, text;
    bool ok;
  };
  // A form feed is white space to C's isspace but not to JSON, so it counts as trailing text.
  // nlohmann's lexer would skip a leading byte-order mark by itself; the reader's own check of the
  // text is what refuses it.
  const Case cases[] = {
      {"white space around", " \t\r\n[1,2]\n \r\t", true},
      {"trailing text", "[1] x", false},
      {"second value", "[1][2]", false},
      {"empty", "", false},
      {"only space", "  ", false},
      {"byte order mark", "\xEF\xBB\xBF[1]", false},
      {"comment", "[1] // c", false},
      {"form feed after", "[1]\f", false},
      {"ill-formed UTF-8 in a text", "[\"\xff\"]", false},
      {"unclosed", "[1,", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_store_text_as<std::vector<std::int64_t>>(c.text).ok(), c.ok);
  }
}

// A map declares no keys, so a repeated one is no fault, unlike a record's declared key. Here `b`
// is 1, then 3, and one entry with 3 remains; std::map iterates in key order, so `a` is written
// first.
TEST(StoreReader, MapsKeepTheLastOfARepeatedKey) {
  auto ordered = read_store_text_as<std::map<std::string, std::int64_t>>(R"({"b":1,"a":2,"b":3})");
  ASSERT_TRUE(ordered.ok()) << ordered.error().detail;
  EXPECT_EQ(*ordered, (std::map<std::string, std::int64_t>{{"a", 2}, {"b", 3}}));
  EXPECT_EQ(write_store_text(*ordered), R"({"a":2,"b":3})");
  auto hashed = read_store_text_as<std::unordered_map<std::string, std::int64_t>>(R"({"k":1,"k":2})");
  ASSERT_TRUE(hashed.ok());
  EXPECT_EQ(hashed->at("k"), 2);
}

TEST(StoreReader, RecordObjectAndPositionalRules) {
  struct Case {
    std::string_view name, text;
    bool ok;
  };
  // `x` may appear twice because an undeclared key sets no bit in the frame's `seen_`. `Session`
  // is skipped as undeclared too, and the record then fails at its end for want of `session`.
  // `["s"]` ends with one element read where two are needed; in `["s",5,1]` the third value finds
  // no field left.
  const Case cases[] = {
      {"object", R"({"session":"s","total":5})", true},
      {"keys in any order", R"({"total":5,"session":"s"})", true},
      {"undeclared key skipped", R"({"x":{"y":[1,{"z":null}]},"session":"s","total":5,"x":1})", true},
      {"declared key twice", R"({"session":"s","session":"t","total":5})", false},
      {"missing required", R"({"session":"s"})", false},
      {"null in required", R"({"session":null,"total":5})", false},
      {"key matched exactly", R"({"Session":"s","total":5})", false},
      {"positional", R"(["s",5])", true},
      {"positional too short", R"(["s"])", false},
      {"positional too long", R"(["s",5,1])", false},
      {"wrong type", R"("s")", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto meter = read_store_text_as<Meter>(c.text);
    EXPECT_EQ(meter.ok(), c.ok) << (meter.ok() ? "" : meter.error().detail);
    if (meter.ok()) {
      // Every accepted form must give the same record, whatever the key order or the shape.
      EXPECT_EQ(*meter, (Meter{"s", 5}));
    }
  }
}

// The fault texts are compared word for word, so rewording one in a codec or a frame breaks this
// test. The length fault counts the elements read (1) and names the full field count (2).
TEST(StoreReader, FaultsNameTheRecord) {
  EXPECT_EQ(read_store_text_as<Meter>("1").error().detail, "invalid type: integer `1`, expected struct Meter");
  EXPECT_EQ(read_store_text_as<Meter>(R"(["s"])").error().detail,
            "invalid length 1, expected struct Meter with 2 elements");
  EXPECT_EQ(read_store_text_as<Meter>(R"({"total":1})").error().detail, "missing field `session`");
  EXPECT_EQ(read_store_text_as<NetworkType>(R"("wifi")").error().detail,
            "unknown variant `wifi`, expected one of `WIFI`, `CELLULAR`, `ETHERNET`, `OTHER`");
}

TEST(StoreReader, EnumerationFromTextOrUnitObject) {
  struct Case {
    std::string_view name, text;
    bool ok;
  };
  // An object stands for an enumerator only with exactly one key whose value is null. A second key
  // fails even though the first one already named a valid enumerator.
  const Case cases[] = {
      {"text", R"("CELLULAR")", true},
      {"unit object", R"({"CELLULAR":null})", true},
      {"lower case", R"("cellular")", false},
      {"object value not null", R"({"CELLULAR":1})", false},
      {"empty object", R"({})", false},
      {"two keys", R"({"CELLULAR":null,"WIFI":null})", false},
      {"null", "null", false},
      {"number", "1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto type = read_store_text_as<NetworkType>(c.text);
    EXPECT_EQ(type.ok(), c.ok);
    if (type.ok()) {
      EXPECT_EQ(*type, NetworkType::kCellular);
    }
  }
}

TEST(StoreReader, FreeFormKeepsIntegersExactAndTheLastKey) {
  // 1e400 is beyond the largest double (about 1.8e308), and one such number fails the whole
  // document.
  auto value = read_store_text_as<nlohmann::json>(
      R"({"b":[18446744073709551615,-9223372036854775808,1.0,1e400],"a":1,"a":{"z":null}})");
  EXPECT_FALSE(value.ok()) << "1e400 is no finite number";
  // Only the last number of the array differs from the text above: one past the unsigned maximum,
  // it becomes a double and is written as 1.8446744073709552e+19, while its neighbours stay exact.
  // The second `a` replaces the first although its type differs.
  value = read_store_text_as<nlohmann::json>(
      R"({"b":[18446744073709551615,-9223372036854775808,1.0,18446744073709551616],"a":1,"a":{"z":null}})");
  ASSERT_TRUE(value.ok()) << value.error().detail;
  EXPECT_EQ(value->at("b")[0].get<std::uint64_t>(), 18446744073709551615ULL);
  EXPECT_TRUE(value->at("b")[3].is_number_float());
  EXPECT_EQ(write_store_text(*value),
            R"({"a":{"z":null},"b":[18446744073709551615,-9223372036854775808,1.0,1.8446744073709552e+19]})");
}

TEST(StoreReader, DepthLimitCountsTheTopLevelAsOne) {
  EXPECT_TRUE(read_store_text_as<nlohmann::json>(nested("[", "]", 127)).ok());
  EXPECT_FALSE(read_store_text_as<nlohmann::json>(nested("[", "]", 128)).ok());
  // The inner `[]` is a level of its own: 126 objects around it make 127, the limit, and 127
  // objects make 128.
  EXPECT_TRUE(read_store_text_as<nlohmann::json>(nested("{\"a\":", "}", 126, "[]")).ok());
  EXPECT_FALSE(read_store_text_as<nlohmann::json>(nested("{\"a\":", "}", 127, "[]")).ok());
}

// The depth limit holds for values that are read, not for those skipped under an undeclared key.
// Skipping only counts containers opened and closed; a recursive skip would exhaust the stack on a
// million levels.
TEST(StoreReader, UndeclaredValuesAreSkippedAtAnyDepth) {
  const std::string deep_array = nested("[", "]", 1'000'000);
  auto meter = read_store_text_as<Meter>(R"({"session":"s","x":)" + deep_array + R"(,"total":1})");
  ASSERT_TRUE(meter.ok()) << meter.error().detail;
  // `total` comes after the skipped value, so reading it correctly shows that the count returned
  // to the record's own level.
  EXPECT_EQ(meter->total, 1u);
  // The skipped value now comes first and has a key on every level; none of those keys may reach
  // the record's frame.
  const std::string deep_object = nested(R"({"k":)", "}", 1'000'000, "null");
  EXPECT_TRUE(read_store_text_as<Meter>(R"({"x":)" + deep_object + R"(,"session":"s","total":1})").ok());
  // The same depth where it is read is refused, not crashed on.
  EXPECT_FALSE(read_store_text_as<nlohmann::json>(deep_array).ok());
}

// The same codecs run over an already parsed value. Parsing keeps `1.0` a float, so an integer
// field refuses it here as well.
TEST(StoreReader, ParsedValuesReadByTheSameRules) {
  EXPECT_TRUE(read_json_value_as<Meter>(nlohmann::json::parse(R"({"session":"s","total":1,"x":[[]]})")).ok());
  EXPECT_TRUE(read_json_value_as<Meter>(nlohmann::json::parse(R"(["s",1])")).ok());
  EXPECT_FALSE(read_json_value_as<Meter>(nlohmann::json::parse(R"({"session":"s","total":1.0})")).ok());
  EXPECT_FALSE(read_json_value_as<Meter>(nlohmann::json::parse(R"({"session":"s"})")).ok());
  // The DOM keeps the last of two equal keys, so a repeated key reads here.
  auto meter = read_json_value_as<Meter>(nlohmann::json::parse(R"({"session":"s","total":1,"total":2})"));
  ASSERT_TRUE(meter.ok());
  EXPECT_EQ(meter->total, 2u);
}

}  // namespace
}  // namespace zorv::store
