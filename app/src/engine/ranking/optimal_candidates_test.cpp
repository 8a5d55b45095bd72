/*
 * Builds candidates from a small hand-made snapshot under a fake clock and checks each influence
 * on them separately: statistics, site marks, the Hysteria2 preference, policy and hint. The
 * fixture holds three servers in different states; a test changes one part of the snapshot and
 * builds again. Times are written as offsets from kNow, so windows can be tested one millisecond
 * inside and exactly at their edge. The last test covers the entry filter and the empty snapshot
 * without the fixture.
 */
#include "engine/ranking/optimal_candidates.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/ranking/policy_order_key.hpp"
#include "testing/fake_clock.hpp"

namespace zorv::engine {
namespace {

using selection::SelectionCandidate;

constexpr std::int64_t kNow = 1'700'000'000'000;
constexpr std::string_view kDeLocationKey = "location-v1:country:DE";

// Entries start out rankable and available, without node id or tier, so a test sets only what it
// is about.
RankingEntry ranking_entry(std::string id, std::string name, std::vector<std::string> configs, std::uint64_t index) {
  RankingEntry e;
  e.id = std::move(id);
  e.name = std::move(name);
  e.location_key = std::string(kDeLocationKey);
  e.config_ids = std::move(configs);
  e.order_index = index;
  e.rankable = true;
  e.available = true;
  return e;
}

// Three servers of one location: one with a failing and a good configuration, one never used,
// one whose only known configuration is cooling down.
class OptimalCandidatesTest : public ::testing::Test {
 protected:
  OptimalCandidatesTest() {
    snapshot.device_id = std::string(64, 'a');
    snapshot.network_profile_id = "net";
    snapshot.network_kind = "WIFI";
    snapshot.entries = {ranking_entry("s1", "🇩🇪 Germany 1", {"a1", "a2"}, 0),
                        ranking_entry("s2", "🇩🇪 Germany 2", {"b1"}, 1),
                        ranking_entry("s3", "Germany 3", {"c1", "c2", "c3"}, 2)};
    // Only the first server has a node id; the other two can be matched to policy nodes and hint
    // rows by name alone.
    snapshot.entries[0].node_id = "de-1";
    snapshot.entries[0].tier = "VIP";

    // Failing now: the cooldown has 50 s left, and the last success is older than the last
    // failure, so the failure counts as recent.
    ConfigStats& a1 = snapshot.stats.configs["a1"];
    a1.successes = 4;
    a1.failures = 2;
    a1.consecutive_failures = 1;
    a1.last_success_at = kNow - 50'000;
    a1.last_failure_at = kNow - 10'000;
    a1.cooldown_until = kNow + 50'000;
    // Has no last_success_at, so by itself it doesn't cancel a1's failure; a later test adds one
    // for that purpose.
    ConfigStats& a2 = snapshot.stats.configs["a2"];
    a2.successes = 9;
    a2.ewma_connect_ms = 800.0;
    // The only configuration of the third server with statistics; c2 and c3 stay unknown, so c1
    // alone decides whether the server is blocked.
    ConfigStats& c1 = snapshot.stats.configs["c1"];
    c1.failures = 1;
    c1.last_failure_at = kNow - 5'000;
    c1.cooldown_until = kNow + 55'000;
  }

  // Reads the fixture's snapshot at each call, so a test can change it and build again.
  std::vector<SelectionCandidate> build() { return build_optimal_candidates(snapshot, clock); }

  OptimalSnapshot snapshot;
  testing::FakeClock clock{kNow};
};

TEST_F(OptimalCandidatesTest, StatisticsShapeEachServer) {
  snapshot.stats.last_good_config_id = "a2";
  const auto c = build();
  ASSERT_EQ(c.size(), 3u);

  EXPECT_EQ(c[0].config_ids, (std::vector<std::string>{"a2", "a1"})) << "blocked configuration last";
  // About 78.4. The 800 is a2's connect time, so the server takes the health of its better
  // configuration and a1 doesn't pull it down.
  EXPECT_DOUBLE_EQ(c[0].health, 50.0 * 12.0 / 13.0 + 20.0 / (1.0 + 800.0 / 5000.0) + 15.0);
  // a1 is cooling down, but a2 has no failures, and one usable configuration is enough.
  EXPECT_FALSE(c[0].blocked);
  EXPECT_TRUE(c[0].holds_last_good);
  EXPECT_EQ(c[0].recent_failure_at, kNow - 10'000);
  EXPECT_TRUE(c[0].paid_tier);
  EXPECT_EQ(c[0].tier, json::NodeTier::kVip);

  // Nothing is known about b1, so the value for unknown health stands.
  EXPECT_DOUBLE_EQ(c[1].health, 50.0);
  EXPECT_FALSE(c[1].blocked);
  EXPECT_FALSE(c[1].recent_failure_at.has_value());

  EXPECT_TRUE(c[2].blocked) << "only configurations with statistics count";
  // The untried c2 and c3 keep their given order, and c1 goes last while it cools down.
  EXPECT_EQ(c[2].config_ids, (std::vector<std::string>{"c2", "c3", "c1"}));
  EXPECT_EQ(c[2].recent_failure_at, kNow - 5'000);

  for (const SelectionCandidate& candidate : c) {
    SCOPED_TRACE(candidate.id);
    EXPECT_EQ(candidate.latency_state, selection::LatencyState::kUnknown);
    EXPECT_TRUE(candidate.filled);
    EXPECT_EQ(candidate.tier_checked, 1u);
    EXPECT_EQ(candidate.location_key, kDeLocationKey);
    // The fixture has no policy, and order keys come only from one.
    EXPECT_FALSE(candidate.order_key.has_value());
  }
  EXPECT_EQ(c[2].order_index, 2u);
}

TEST_F(OptimalCandidatesTest, RecentFailureNeedsAFailureNewerThanEverySuccess) {
  // The success belongs to the other configuration of the same server: what counts is the newest
  // success across all of them.
  snapshot.stats.configs["a2"].last_success_at = kNow - 1'000;  // after a1's failure
  EXPECT_FALSE(build()[0].recent_failure_at.has_value());
}

TEST_F(OptimalCandidatesTest, PoorWindowGrowsWithPoorTimes) {
  struct Case {
    std::uint32_t poor_times;
    std::int64_t hours;
  };
  // The first poor result doesn't lengthen the window, so 0 and 1 both give 6 h; each further one
  // doubles it until 48 h at four.
  const Case cases[] = {{0, 6}, {1, 6}, {2, 12}, {3, 24}, {4, 48}, {9, 48}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.poor_times);
    const std::int64_t window = c.hours * 3'600'000;
    EXPECT_EQ(poor_window_ms(c.poor_times), window);
    // This server has no statistics, so if it comes out blocked, the mark is the only possible
    // cause.
    SiteMark& mark = snapshot.site_marks["net|🇩🇪 Germany 2"];
    mark.poor_times = c.poor_times;
    mark.poor_at = kNow - window + 1;
    auto got = build();
    EXPECT_TRUE(got[1].poor);
    EXPECT_TRUE(got[1].blocked) << "a poor site is blocked";
    // The age now equals the window, and the comparison is strict, so the mark has expired and the
    // block goes with it.
    mark.poor_at = kNow - window;
    got = build();
    EXPECT_FALSE(got[1].poor);
    EXPECT_FALSE(got[1].blocked);
  }
}

TEST_F(OptimalCandidatesTest, SiteMarksAreKeyedByNetworkAndName) {
  // The name in the key carries the flag exactly as the entry does; this mark is one millisecond
  // short of seven days old.
  snapshot.site_marks["net|🇩🇪 Germany 1"].opened_at = kNow - 604'800'000 + 1;
  snapshot.site_marks["other|🇩🇪 Germany 2"].opened_at = kNow;
  snapshot.site_marks["net|Germany 3"].opened_at = kNow - 604'800'000;
  const auto c = build();
  EXPECT_TRUE(c[0].recently_opened);
  EXPECT_FALSE(c[1].recently_opened) << "a mark of another network";
  EXPECT_FALSE(c[2].recently_opened) << "exactly 7 days old";
}

TEST_F(OptimalCandidatesTest, Hysteria2FirstNeedsAllFourConditions) {
  snapshot.entries = {ranking_entry("s", "Node", {"x1", "h1", "h2"}, 0), ranking_entry("t", "Other", {"y"}, 1)};
  snapshot.entries[0].node_id = "n-1";
  snapshot.protocol_of_config = {{"x1", Protocol::kXray}, {"h1", Protocol::kHysteria2}, {"h2", Protocol::kHysteria2}};
  snapshot.stats.configs["h1"].consecutive_failures = 1;
  // The cooldown is already over, which shows that the failure count alone keeps h1 out of the
  // group moved forward.
  snapshot.stats.configs["h1"].cooldown_until = kNow - 1;  // failing: not moved forward

  struct Case {
    const char* name;
    std::string kind;
    std::optional<std::int64_t> at;
    std::optional<std::string> network;
    std::vector<std::string> nodes;
    std::vector<std::string> want;
  };
  // Both lists start from the ranked order x1, h2, h1. Moving lifts only h2 to the front and
  // leaves x1 and h1 in their order.
  const std::vector<std::string> moved = {"h2", "x1", "h1"};
  const std::vector<std::string> kept = {"x1", "h2", "h1"};
  // The first case meets each condition, one millisecond before the list expires; every later case
  // breaks exactly one of them.
  const Case cases[] = {
      {"all four", "CELLULAR", kNow - 299'999, "CELLULAR", {"n-1"}, moved},
      {"on Wi-Fi", "WIFI", kNow - 1, "CELLULAR", {"n-1"}, kept},
      {"list too old", "CELLULAR", kNow - 300'000, "CELLULAR", {"n-1"}, kept},
      {"no time", "CELLULAR", std::nullopt, "CELLULAR", {"n-1"}, kept},
      {"list from another network", "CELLULAR", kNow - 1, "WIFI", {"n-1"}, kept},
      {"node not listed", "CELLULAR", kNow - 1, "CELLULAR", {"n-2"}, kept},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    snapshot.network_kind = c.kind;
    snapshot.hysteria2_first = {c.nodes, c.at, c.network};
    EXPECT_EQ(build()[0].config_ids, c.want);
  }
}

TEST_F(OptimalCandidatesTest, PolicyWeightsBusyAndOrderKey) {
  selection::SelectionPolicy policy;
  policy.expires_at = kNow + 60'000.0;
  // Matches the first server by node id. It is busy and was measured one second ago, so the busy
  // flag is expected to hold.
  selection::PolicyNode by_id;
  by_id.name = "de-1";
  by_id.baseline_weight = 0.5;
  by_id.weight = 0.5;
  by_id.busy = true;
  by_id.measured_at = kNow - 1'000.0;
  // Matches the second server through its title, although the entry's name has a flag and the
  // title has none.
  selection::PolicyNode by_title;
  by_title.name = "de-2";
  by_title.titles = {"Germany 2"};
  by_title.baseline_weight = 2.0;
  by_title.weight = 0.1;
  by_title.busy = true;  // never measured: not fresh
  policy.nodes = {by_id, by_title};
  snapshot.policy = policy;

  const auto c = build();
  EXPECT_TRUE(c[0].busy);
  EXPECT_EQ(c[0].baseline_weight, 0.5);
  EXPECT_EQ(c[0].weight, 0.5);
  // The key is built from 0.25, while the candidate still reports the node's own 0.5: the computed
  // weight goes only into the order key.
  EXPECT_DOUBLE_EQ(*c[0].order_key, policy_order_key(snapshot.device_id, "de-1", 0.25));

  EXPECT_FALSE(c[1].busy);
  EXPECT_EQ(c[1].baseline_weight, 2.0);
  // Without a measurement the busy flag and the weight of 0.1 are ignored, and the key rests on
  // the baseline of 2.0.
  EXPECT_DOUBLE_EQ(*c[1].order_key, policy_order_key(snapshot.device_id, "de-2", 2.0));

  EXPECT_FALSE(c[2].order_key || c[2].baseline_weight || c[2].weight) << "no node matched";
}

TEST_F(OptimalCandidatesTest, HintShareIsTheLargestMatchingRow) {
  // The first two rows both fit the first server, one by node id and one by name despite the
  // different flag, so the larger 0.7 must win.
  nlohmann::json hint = {{"schemaVersion", 1},
                         {"generatedAt", kNow},
                         {"expiresAt", kNow + 1},
                         {"network", "wifi"},
                         {"nodes",
                          {{{"node", "de-1"}, {"transport", "XRAY"}, {"devices", 3}, {"okShare", 0.4}},
                           {{"node", "🇫🇷 Germany 1"}, {"transport", "TUIC"}, {"devices", 3}, {"okShare", 0.7}},
                           {{"node", "Germany 2"}, {"transport", "XRAY"}, {"devices", 3}, {"okShare", 0.2}}}}};
  snapshot.hint_text = hint.dump();
  auto c = build();
  EXPECT_EQ(c[0].ok_share, 0.7) << "by node id and by name without flags";
  EXPECT_EQ(c[1].ok_share, 0.2);
  EXPECT_FALSE(c[2].ok_share.has_value());

  // The same hint text is kept and only the current network changes, so a share left over here
  // could only come from a wrong match.
  snapshot.network_kind = "CELLULAR";
  c = build();
  EXPECT_FALSE(c[0].ok_share.has_value()) << "a hint of another network kind is not read";
}

TEST(SelectRankableEntriesTest, KeyAndFlags) {
  // Each of the last three entries gets one disqualifying trait below: another location, not
  // rankable, not available.
  std::vector<RankingEntry> entries = {ranking_entry("a", "A", {}, 0), ranking_entry("b", "B", {}, 1),
                                       ranking_entry("c", "C", {}, 2), ranking_entry("d", "D", {}, 3)};
  entries[1].location_key = "location-v1:country:FR";
  entries[2].rankable = false;
  entries[3].available = false;
  const auto keyed = select_rankable_entries(entries, kDeLocationKey);
  ASSERT_EQ(keyed.size(), 1u);
  EXPECT_EQ(keyed[0].id, "a");
  // Without a key the entry in the other location passes as well; the two with a cleared flag
  // still don't.
  EXPECT_EQ(select_rankable_entries(entries, std::nullopt).size(), 2u);
  EXPECT_TRUE(select_rankable_entries(entries, "location-v1:name:nowhere").empty());

  // With no entries the build returns before it reads hint, policy or marks.
  OptimalSnapshot empty;
  testing::FakeClock clock{kNow};
  EXPECT_TRUE(build_optimal_candidates(empty, clock).empty());
}

}  // namespace
}  // namespace zorv::engine
