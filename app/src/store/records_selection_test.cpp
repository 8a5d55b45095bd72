/*
 * Pins the accepted and refused spellings of a selection. The first test runs store text through a
 * table and compares what is written back; the second passes parsed JSON to parse_selection and
 * looks at the error details. Both rest on the same rule: auto takes no id, the other modes need a
 * text.
 */
#include "store/records_selection.hpp"

#include <gtest/gtest.h>

#include "store/store_test_cases.hpp"

namespace zorv::store {
namespace {

using testing::FormCase;
using testing::kFails;

TEST(SelectionForm, StoreFileTable) {
  // Key order, a null id beside auto, the unit object and the positional form all come back as the
  // one written form. The positional rows are stricter: exactly two elements, and no unit object
  // as the mode.
  const FormCase cases[] = {
      {"auto", R"({"mode":"auto"})", R"({"mode":"auto"})"},
      {"auto with null id", R"({"mode":"auto","id":null})", R"({"mode":"auto"})"},
      {"auto with a text id", R"({"mode":"auto","id":"x"})", kFails},
      {"location", R"({"mode":"location","id":"42"})", R"({"mode":"location","id":"42"})"},
      {"id before mode", R"({"id":"42","mode":"location"})", R"({"mode":"location","id":"42"})"},
      {"imported by unit object", R"({"mode":{"imported":null},"id":"c1"})", R"({"mode":"imported","id":"c1"})"},
      {"unit object with a value", R"({"mode":{"imported":1},"id":"c1"})", kFails},
      {"empty id and a further key", R"({"mode":"location","id":"","x":[1]})", R"({"mode":"location","id":""})"},
      {"location without id", R"({"mode":"location"})", kFails},
      {"location with null id", R"({"mode":"location","id":null})", kFails},
      {"imported with a number id", R"({"mode":"imported","id":5})", kFails},
      {"mode matched exactly", R"({"mode":"Location","id":"1"})", kFails},
      {"mode missing", R"({"id":"1"})", kFails},
      {"mode twice", R"({"mode":"auto","mode":"auto"})", kFails},
      {"id twice", R"({"mode":"location","id":"1","id":"2"})", kFails},
      {"positional auto", R"(["auto",null])", R"({"mode":"auto"})"},
      {"positional location", R"(["location","7"])", R"({"mode":"location","id":"7"})"},
      {"positional one element", R"(["auto"])", kFails},
      {"positional empty", R"([])", kFails},
      {"positional three elements", R"(["auto",null,null])", kFails},
      {"positional unit object mode", R"([{"auto":null},null])", kFails},
      {"null", "null", kFails},
  };
  testing::expect_form_cases<Selection>(cases);
}

TEST(SelectionForm, ParseSelectionFromACommandArgument) {
  auto location = parse_selection(nlohmann::json::parse(R"({"id":"de","mode":"location"})"));
  ASSERT_TRUE(location.ok());
  EXPECT_EQ(*location, Selection::location("de"));
  // A key repeated in the page's text has kept its last value in the parsed argument.
  auto repeated = parse_selection(nlohmann::json::parse(R"({"mode":"location","mode":"auto"})"));
  // Success proves that "auto" won: had "location" been kept, the missing id would have failed. In
  // store text the same repetition is refused as a duplicate field.
  ASSERT_TRUE(repeated.ok());
  EXPECT_EQ(*repeated, Selection::automatic());

  // A bare "auto" is refused like the other scalars, since a mode must stand inside an object or
  // array.
  for (const char* wrong : {"5", "\"auto\"", "null", "true"}) {
    SCOPED_TRACE(wrong);
    auto r = parse_selection(nlohmann::json::parse(wrong));
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().detail.find("adjacently tagged enum Selection"), std::string::npos) << r.error().detail;
  }
  // The id is missing too, but the mode's text is checked as soon as it is read, so the detail
  // lists the known modes instead of naming the absent field.
  auto unknown = parse_selection(nlohmann::json::parse(R"({"mode":"best"})"));
  ASSERT_FALSE(unknown.ok());
  EXPECT_NE(unknown.error().detail.find("`auto`, `location`, `imported`"), std::string::npos);
}

}  // namespace
}  // namespace zorv::store
