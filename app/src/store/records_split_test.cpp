/*
 * Checks the split settings through tables of input and expected text, then calls the entry list
 * writer directly. The tables show which values may be left out, and the direct calls show the
 * array without a record around it.
 */
#include "store/records_split.hpp"

#include <gtest/gtest.h>

#include "store/store_test_cases.hpp"

namespace zorv::store {
namespace {

using testing::FormCase;
using testing::kFails;

// Missing flags are written out as false, so a short input grows: ["t","T","/opt/t/"] becomes an
// object of five keys. Flags take only true or false, so telegram as 1 fails, and null is accepted
// for onboarding alone.
TEST(SplitForm, SettingsAndEntriesTable) {
  const FormCase cases[] = {
      {"empty object", "{}", R"({"enabled":false,"apps":[],"onboarding":null})"},
      {"entry without flags", R"({"enabled":true,"apps":[{"id":"a","name":"A","path":"/usr/bin/a"}]})",
       R"({"enabled":true,"apps":[{"id":"a","name":"A","path":"/usr/bin/a","telegram":false,"partial":false}],)"
       R"("onboarding":null})"},
      {"positional entry of three", R"([false,[["t","T","/opt/t/"]],""])",
       R"({"enabled":false,"apps":[{"id":"t","name":"T","path":"/opt/t/","telegram":false,"partial":false}],)"
       R"("onboarding":""})"},
      {"entry without path", R"({"apps":[{"id":"a","name":"A"}]})", kFails},
      {"positional entry of two", R"({"apps":[["a","A"]]})", kFails},
      {"telegram as 1", R"({"apps":[{"id":"a","name":"A","path":"/a","telegram":1}]})", kFails},
      {"enabled null", R"({"enabled":null})", kFails},
      {"onboarding null", R"({"onboarding":null})", R"({"enabled":false,"apps":[],"onboarding":null})"},
      {"four values", R"([false,[],null,1])", kFails},
  };
  testing::expect_form_cases<AppSplitSettings>(cases);
}

TEST(SplitForm, EntryListWriter) {
  zorv::json::OrderedJsonWriter writer;
  serialize_app_entries(writer, {});
  EXPECT_EQ(writer.output(), "[]");
  // A new writer is needed because the first already holds a finished document.
  zorv::json::OrderedJsonWriter two;
  // Both entries have the id "a" and both are written: the list is not reduced by id. Their flags
  // are opposite, so swapping telegram and partial would show.
  serialize_app_entries(two, {AppEntry{"a", "A", "/a", true, false}, AppEntry{"a", "A", "/a", false, true}});
  EXPECT_EQ(two.output(), R"([{"id":"a","name":"A","path":"/a","telegram":true,"partial":false},)"
                          R"({"id":"a","name":"A","path":"/a","telegram":false,"partial":true}])");
}

}  // namespace
}  // namespace zorv::store
