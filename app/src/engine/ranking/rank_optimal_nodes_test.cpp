/*
 * Drives the ranker against loopback addresses, with a fake source and a fake clock, and counts
 * the probes to tell reuse of cached results from new measurements. The fixture wires one pool,
 * cache and probe runner to the ranker, and the tests change the source or the clock between
 * calls. The cache's pruning is tested apart, without a ranker.
 */
#include "engine/ranking/rank_optimal_nodes.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <stdexcept>

#include <asio/thread_pool.hpp>

#include "engine/ranking/optimal_candidates.hpp"
#include "testing/fake_clock.hpp"
#include "testing/tcp_listener.hpp"

namespace zorv::engine {
namespace {

using selection::LatencyState;

constexpr std::int64_t kRankingNow = 1'700'000'000'000;

// Filters the full list on each call, so a test can change all_entries or connected between two
// rankings and see the effect at once.
class FakeSource final : public OptimalRankingSource {
 public:
  OptimalSnapshot take_snapshot(std::optional<std::string_view> key) override {
    OptimalSnapshot s = snapshot;
    s.entries = select_rankable_entries(all_entries, key);
    return s;
  }
  bool is_connected() const override { return connected; }

  std::vector<RankingEntry> all_entries;
  OptimalSnapshot snapshot;
  bool connected = false;
};

RankingEntry server(std::string id, std::optional<std::string> address) {
  RankingEntry e;
  e.id = id;
  e.name = id;
  e.location_key = "location-v1:optimal";
  e.config_ids = {id + "-cfg"};
  e.address = std::move(address);
  e.rankable = e.available = true;
  return e;
}

// Member order matters here: the ranker and the probe runner hold references to members declared
// before them, which are therefore built earlier and destroyed later.
class RankOptimalNodesTest : public ::testing::Test {
 protected:
  RankOptimalNodesTest()
      : probes(pool,
               [this](std::string_view address) {
                 ++probe_count;
                 // This address stands for a probe that throws, as opposed to one that runs and
                 // reports a failed connection.
                 if (address == "10.255.255.1") throw std::runtime_error("probe task died");
                 return measure_node_latency(address, listener.port());
               }),
        ranker(source, clock, cache, probes) {
    // 127.0.0.2 is loopback too, but nothing listens there on this port.
    source.all_entries = {server("up", "127.0.0.1"), server("down", "127.0.0.2"), server("no-address", std::nullopt)};
  }

  testing::TcpListener listener{AF_INET};  // nothing is ever accepted
  asio::thread_pool pool{4};
  std::atomic<int> probe_count{0};
  FakeSource source;
  testing::FakeClock clock{kRankingNow};
  LatencyCache cache;
  ProbeRunner probes;
  OptimalRanker ranker;
};

TEST_F(RankOptimalNodesTest, ProbesInParallelAndReusesRecentResults) {
  ASSERT_TRUE(listener.ok());
  auto c = ranker.rank(std::string("location-v1:optimal"));
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0].latency_state, LatencyState::kMeasured);
  EXPECT_GE(c[0].latency_ms, 1u);
  EXPECT_EQ(c[1].latency_state, LatencyState::kFailed);
  EXPECT_EQ(c[2].latency_state, LatencyState::kUnknown) << "no address, no probe";
  EXPECT_EQ(probe_count, 2);
  // The failed probe is cached as well, so an unreachable server is not probed again on each
  // ranking.
  EXPECT_EQ(cache.size(), 2u);

  // One millisecond below the two-minute limit; the further millisecond added below makes the
  // results exactly 120,000 ms old, which is no longer recent, and both addresses are probed
  // again: 2 + 2 = 4.
  clock.advance_ms(119'999);
  c = ranker.rank(std::string("location-v1:optimal"));
  EXPECT_EQ(probe_count, 2) << "results younger than 2 minutes are reused";
  EXPECT_EQ(c[0].latency_state, LatencyState::kMeasured);
  EXPECT_EQ(c[1].latency_state, LatencyState::kFailed);

  clock.advance_ms(1);
  ranker.rank(std::string("location-v1:optimal"));
  EXPECT_EQ(probe_count, 4);
}

TEST_F(RankOptimalNodesTest, NoProbesWhileConnectedOrForASingleServer) {
  source.connected = true;
  auto c = ranker.rank(std::nullopt);
  ASSERT_EQ(c.size(), 3u);
  for (const auto& candidate : c) EXPECT_EQ(candidate.latency_state, LatencyState::kUnknown);

  // Reset first, so that having a single server is the one reason left for not probing.
  source.connected = false;
  source.all_entries.resize(1);
  c = ranker.rank(std::nullopt);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].latency_state, LatencyState::kUnknown);
  EXPECT_EQ(probe_count, 0);

  // A location without entries ends the ranking before the latency step and yields an empty list.
  EXPECT_TRUE(ranker.rank(std::string("location-v1:name:nowhere")).empty());
  EXPECT_EQ(probe_count, 0);
}

// The exception must stay confined to its own job: the ranking still completes, and the other
// server keeps its measurement.
TEST_F(RankOptimalNodesTest, AProbeThatDiesLeavesItsServerUnknown) {
  source.all_entries = {server("dies", "10.255.255.1"), server("up", "127.0.0.1")};
  const auto c = ranker.rank(std::nullopt);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].latency_state, LatencyState::kUnknown);
  EXPECT_EQ(c[1].latency_state, LatencyState::kMeasured);
  EXPECT_EQ(cache.size(), 1u) << "no cache entry for the dead probe";
}

TEST(LatencyCacheTest, PrunesOldEntriesOnlyPast128) {
  LatencyCache cache;
  const LatencyResult ok{LatencyState::kMeasured, 5};
  // 129 entries are one more than the threshold. The first ten are exactly 120,000 ms old and
  // count as expired, the other 119 are a millisecond younger.
  for (int i = 0; i < 129; ++i) {
    cache.put("10.0.0." + std::to_string(i), {ok, i < 10 ? kRankingNow - 120'000 : kRankingNow - 119'999});
  }
  EXPECT_FALSE(cache.find_recent("10.0.0.0", kRankingNow).has_value());
  EXPECT_EQ(cache.find_recent("10.0.0.10", kRankingNow), ok);
  // The address is already present, so the count stays at 129 before pruning; dropping the ten
  // expired entries leaves 119.
  cache.store({{"10.0.0.50", ok}}, kRankingNow);
  EXPECT_EQ(cache.size(), 119u);

  LatencyCache small;
  small.put("old", {ok, kRankingNow - 500'000});
  small.store({{"new", ok}}, kRankingNow);
  EXPECT_EQ(small.size(), 2u) << "no pruning at 128 entries or fewer";
}

}  // namespace
}  // namespace zorv::engine
