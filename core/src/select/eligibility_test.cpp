/*
 * Checks the eligibility filter in two ways: a table that runs one view against one filter per
 * row, and a walk that calls the cursor function directly. The table goes through
 * collect_eligible, which itself loops over next_eligible_record, so both tests exercise the same
 * rules. Statistics, cool-downs and suppressions play no part here.
 */
#include "select/eligibility.hpp"

#include <gtest/gtest.h>

namespace zorv::selection {
namespace {

constexpr std::int64_t kNow = 1'700'000'000'000;

// Gives a view that passes a filter without limits: `usable` has to be set because it defaults to
// false, while the other defaults are already ACTIVE, AUTO, maker-managed and without expiry.
// Passing std::nullopt makes a view with no location.
RecordView managed(std::string id, std::optional<std::string> location = "loc") {
  RecordView v;
  v.config_id = std::move(id);
  v.location_id = std::move(location);
  v.usable = true;
  return v;
}

TEST(NextEligibleRecordTest, Table) {
  struct Case {
    const char* name;
    RecordView view;
    EligibilityFilter filter;
    bool eligible;
  };
  // Takes the view by value, so each row changes its own copy.
  auto with = [](RecordView v, auto change) {
    change(v);
    return v;
  };
  // These initialisers go by position: excluded, now, location_id, location_ids, config_id, retry.
  // Reordering the fields of EligibilityFilter means reordering them here too.
  const EligibilityFilter any{{}, kNow, std::nullopt, std::nullopt, std::nullopt, false};
  const EligibilityFilter at_loc{{}, kNow, std::nullopt, std::vector<std::string>{"loc"}, std::nullopt, false};
  const EligibilityFilter at_one{{}, kNow, std::string("loc"), std::nullopt, std::nullopt, false};
  const EligibilityFilter empty_list{{}, kNow, std::nullopt, std::vector<std::string>{}, std::nullopt, false};
  const EligibilityFilter excluding{{"c"}, kNow, std::nullopt, std::nullopt, std::nullopt, false};
  // Names "c" and excludes it as well, so the passing row below also proves that a named
  // configuration is not subject to the exclusion list.
  const EligibilityFilter by_config{{"c"}, kNow, std::nullopt, std::nullopt, std::string("c"), false};
  // Rows with at_loc rely on the default location "loc" meeting that limit, so the property
  // changed in the row is what decides. The manual-only rows come with and without a limit because
  // the limit is what lets that policy pass.
  const Case cases[] = {
      {"auto, no limit", managed("c"), any, true},
      {"unusable", with(managed("c"), [](auto& v) { v.usable = false; }), at_loc, false},
      {"expired status", with(managed("c"), [](auto& v) { v.status = RecordStatus::kExpired; }), at_loc, false},
      {"revoked", with(managed("c"), [](auto& v) { v.status = RecordStatus::kRevoked; }), at_loc, false},
      {"disabled policy", with(managed("c"), [](auto& v) { v.selection_policy = RecordSelectionPolicy::kDisabled; }),
       at_loc, false},
      {"user imported", with(managed("c"), [](auto& v) { v.origin = RecordOrigin::kUserImported; }), at_loc, false},
      {"manual only without limit",
       with(managed("c"), [](auto& v) { v.selection_policy = RecordSelectionPolicy::kManualOnly; }), any, false},
      {"manual only with location ids",
       with(managed("c"), [](auto& v) { v.selection_policy = RecordSelectionPolicy::kManualOnly; }), at_loc, true},
      {"manual only with one location id",
       with(managed("c"), [](auto& v) { v.selection_policy = RecordSelectionPolicy::kManualOnly; }), at_one, true},
      {"expires exactly now", with(managed("c"), [](auto& v) { v.expires_at = kNow; }), any, false},
      {"expires later", with(managed("c"), [](auto& v) { v.expires_at = kNow + 1; }), any, true},
      {"other location", managed("c", "elsewhere"), at_loc, false},
      {"no location under a limit", managed("c", std::nullopt), at_loc, false},
      {"other single location", managed("c", "elsewhere"), at_one, false},
      {"empty list passes nothing", managed("c"), empty_list, false},
      {"excluded even when alone", managed("c"), excluding, false},
      {"named config passes whatever its origin",
       with(managed("c"), [](auto& v) { v.origin = RecordOrigin::kUserImported; }), by_config, true},
      {"named config: others fail", managed("d"), by_config, false},
      {"named config still needs ACTIVE", with(managed("c"), [](auto& v) { v.status = RecordStatus::kDisabled; }),
       by_config, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The view is alone in its list, so a size of 1 or 0 is the verdict itself.
    const std::vector<RecordView> views = {c.view};
    EXPECT_EQ(collect_eligible(views, c.filter).size(), c.eligible ? 1u : 0u);
  }
}

TEST(NextEligibleRecordTest, CursorYieldsEligibleInListOrderThenEnds) {
  std::vector<RecordView> views = {managed("a"), managed("b"), managed("c")};
  // The second call has to step over "b" within one call: it starts at index 1, rejects it and
  // returns index 2.
  views[1].usable = false;
  EligibilityFilter filter;
  filter.now = kNow;
  RecordCursor cursor{views};
  const RecordView* first = next_eligible_record(cursor, filter);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->config_id, "a");
  const RecordView* second = next_eligible_record(cursor, filter);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->config_id, "c");
  EXPECT_EQ(next_eligible_record(cursor, filter), nullptr);
  // Repeated on purpose: an exhausted cursor stays at the end and keeps giving nullptr instead of
  // starting over.
  EXPECT_EQ(next_eligible_record(cursor, filter), nullptr);
}

}  // namespace
}  // namespace zorv::selection
