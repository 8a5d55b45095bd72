/*
 * Calls record_connect_failure with fixed times around kT and reads back the counters, cool-downs
 * and suppressions it leaves in a NetworkStats. The first case hands those statistics on to
 * collect_unsuppressed, so writer and filter must agree on the exact millisecond a block ends; the
 * last one checks that filter against a suppression set by hand. Each test has its own statistics,
 * but the calls within a test build on one another, so their order and times matter.
 */
#include "select/connect_failure.hpp"

#include <gtest/gtest.h>

#include "select/eligibility.hpp"

namespace zorv::selection {
namespace {

constexpr std::int64_t kT = 1'700'000'000'000;

TEST(RecordConnectFailureTest, FirstFailureStartsCooldownThatEndsExactlyAtItsTime) {
  NetworkStats stats;
  record_connect_failure(stats, "c1", Protocol::kXray, "loc", false, kT);
  const ConfigStats& c = stats.configs.at("c1");
  EXPECT_EQ(c.failures, 1u);
  EXPECT_EQ(c.consecutive_failures, 1u);
  EXPECT_EQ(c.last_failure_at, kT);
  EXPECT_EQ(c.cooldown_until, kT + 60'000);
  EXPECT_EQ(stats.locations.at("loc").failures, 1u);
  EXPECT_TRUE(stats.protocols.empty()) << "an uncharged failure creates no protocol statistics";

  // `usable` stays false here without effect: collect_unsuppressed looks at block times only and
  // leaves eligibility to the other filter.
  RecordView view;
  view.config_id = "c1";
  const std::vector<RecordView> views = {view};
  EXPECT_TRUE(collect_unsuppressed(views, false, stats, kT + 59'999).empty());
  EXPECT_EQ(collect_unsuppressed(views, false, stats, kT + 60'000).size(), 1u);
  EXPECT_EQ(collect_unsuppressed(views, true, stats, kT + 1).size(), 1u) << "override passes everything";
}

TEST(RecordConnectFailureTest, ProtocolSuppressionTimeline) {
  NetworkStats stats;
  const std::int64_t t1 = kT, t2 = kT + 10, t3 = kT + 20;
  for (std::int64_t t : {t1, t2}) record_connect_failure(stats, "c", Protocol::kTuic, std::nullopt, true, t);
  EXPECT_FALSE(stats.protocols.at(Protocol::kTuic).suppressed_until.has_value());

  record_connect_failure(stats, "c", Protocol::kTuic, std::nullopt, true, t3);
  // The reference is read again after the later calls; they find the kTuic entry already present,
  // so they update this same object and insert nothing.
  ProtocolStats& p = stats.protocols.at(Protocol::kTuic);
  EXPECT_EQ(p.consecutive_failures, 3u);
  EXPECT_EQ(p.suppression_level, 1u);
  EXPECT_EQ(p.suppressed_until, t3 + 1'800'000);

  // While it runs, a failure only counts.
  record_connect_failure(stats, "c", Protocol::kTuic, std::nullopt, true, t3 + 1000);
  EXPECT_EQ(p.consecutive_failures, 4u);
  EXPECT_EQ(p.suppression_level, 1u);
  EXPECT_EQ(p.suppressed_until, t3 + 1'800'000);

  // Ending exactly now counts as ended: the next rung.
  const std::int64_t t5 = t3 + 1'800'000;
  // The run is now five failures long, so the threshold is passed at once; the stored level 1
  // selects the two-hour rung and becomes 2.
  record_connect_failure(stats, "c", Protocol::kTuic, std::nullopt, true, t5);
  EXPECT_EQ(p.suppression_level, 2u);
  EXPECT_EQ(p.suppressed_until, t5 + 7'200'000);

  const std::int64_t t6 = t5 + 7'200'000;
  record_connect_failure(stats, "c", Protocol::kTuic, std::nullopt, true, t6);
  EXPECT_EQ(p.suppression_level, 3u);
  EXPECT_EQ(p.suppressed_until, t6 + 43'200'000);

  const std::int64_t t7 = t6 + 43'200'000;
  // Level 3 is clamped to index 2, so the twelve-hour rung repeats and 2 + 1 is stored again.
  record_connect_failure(stats, "c", Protocol::kTuic, std::nullopt, true, t7);
  EXPECT_EQ(p.suppression_level, 3u) << "the level stops at 3";
  EXPECT_EQ(p.suppressed_until, t7 + 43'200'000);

  // All seven calls count, including the one made while a suppression was running.
  EXPECT_EQ(p.failures, 7u);
  EXPECT_TRUE(stats.locations.empty()) << "no location id, no location statistics";
}

TEST(RecordConnectFailureTest, HighLevelAndSuccessResetNeedThreeInARowAgain) {
  NetworkStats stats;
  ProtocolStats& p = stats.protocols[Protocol::kXray];
  // A level above the ladder's end shows two things at once: it does not shorten the run of three
  // that is needed, and it must not index past the array.
  p.suppression_level = 9;
  p.consecutive_failures = 0;  // a success reset the run
  for (int i = 0; i < 2; ++i) record_connect_failure(stats, "c", Protocol::kXray, std::nullopt, true, kT);
  EXPECT_FALSE(p.suppressed_until.has_value());
  record_connect_failure(stats, "c", Protocol::kXray, std::nullopt, true, kT);
  EXPECT_EQ(p.suppressed_until, kT + 43'200'000);
  EXPECT_EQ(p.suppression_level, 3u);
}

TEST(RecordConnectFailureTest, LastGoodClearedOnlyForTheFailingConfig) {
  NetworkStats stats;
  stats.last_good_config_id = "good";
  stats.last_good_at = 5;
  record_connect_failure(stats, "other", Protocol::kXray, std::nullopt, true, kT);
  EXPECT_EQ(stats.last_good_config_id, "good");
  record_connect_failure(stats, "good", Protocol::kXray, std::nullopt, true, kT);
  EXPECT_FALSE(stats.last_good_config_id.has_value());
  // Only the id is cleared; the time of the last good connect stays as it was.
  EXPECT_EQ(stats.last_good_at, 5);
}

TEST(NextUnsuppressedConfigTest, SuppressedProtocolBlocksItsConfigsOnly) {
  NetworkStats stats;
  stats.protocols[Protocol::kTuic].suppressed_until = kT + 5;
  RecordView tuic, xray;
  tuic.config_id = "t";
  tuic.protocol = Protocol::kTuic;
  xray.config_id = "x";
  const std::vector<RecordView> views = {tuic, xray};
  const auto passed = collect_unsuppressed(views, false, stats, kT);
  ASSERT_EQ(passed.size(), 1u);
  EXPECT_EQ(passed[0].config_id, "x");
  // At kT + 5 the suppression ends exactly now, so both views pass; an entry left in the
  // statistics does not block by itself.
  EXPECT_EQ(collect_unsuppressed(views, false, stats, kT + 5).size(), 2u);
}

}  // namespace
}  // namespace zorv::selection
