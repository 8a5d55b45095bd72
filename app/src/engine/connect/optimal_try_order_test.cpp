/*
 * Checks the try order on hand-built candidates by comparing names or configuration ids. Each test
 * changes the fields that should decide a candidate's place and leaves the rest alone. The
 * ordering tests list their input in a different order from the expected one, so passing it
 * through unchanged would fail.
 */
#include "engine/connect/optimal_try_order.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorv::engine {
namespace {

using selection::LatencyState;
using selection::SelectionCandidate;

// Health, latency state and flags keep their defaults, so nodes differ only in name,
// configurations and position until a test changes more.
SelectionCandidate node(std::string name, std::vector<std::string> configs, std::uint64_t position) {
  SelectionCandidate c;
  c.name = std::move(name);
  c.location_key = "location-v1:country:de";
  c.config_ids = std::move(configs);
  c.order_index = position;
  return c;
}

std::vector<std::string> names(const std::vector<SelectionCandidate>& list) {
  std::vector<std::string> out;
  for (const auto& c : list) out.push_back(c.name);
  return out;
}

TEST(OptimalTryList, RoundRobinOverTheOrderWithoutExclusions) {
  const std::vector<SelectionCandidate> ordered = {node("A", {"a1", "a2"}, 0), node("B", {"b1"}, 1)};
  EXPECT_EQ(optimal_try_list(ordered, {}), (std::vector<std::string>{"a1", "b1", "a2"}));
  EXPECT_EQ(optimal_try_list(ordered, {"a1"}), (std::vector<std::string>{"b1", "a2"}));
  EXPECT_TRUE(optimal_try_list(ordered, {"a1", "a2", "b1"}).empty());
}

TEST(OptimalOrder, GroupsByFailureLatencyAndHealth) {
  SelectionCandidate failed_latency = node("unreachable", {"f"}, 0);
  failed_latency.latency_state = LatencyState::kFailed;
  // Health 100 here against 0 for the sound node shows that the group is settled before any score
  // counts.
  failed_latency.health = 100;
  SelectionCandidate degraded = node("degraded", {"g"}, 1);
  degraded.blocked = true;
  SelectionCandidate old_failure = node("failed long ago", {"p1"}, 2);
  old_failure.recent_failure_at = 100;
  SelectionCandidate new_failure = node("failed lately", {"p2"}, 3);
  new_failure.recent_failure_at = 200;
  SelectionCandidate sound = node("sound", {"s"}, 9);
  sound.health = 0;
  SelectionCandidate empty = node("no configurations", {}, 4);
  SelectionCandidate elsewhere = node("elsewhere", {"e"}, 5);
  elsewhere.location_key = "location-v1:country:fr";

  // The newer failure stands before the older one, so the expected order has to come from sorting
  // by failure time.
  const std::vector<SelectionCandidate> ranked = {failed_latency, degraded, new_failure, old_failure,
                                                  sound,          empty,    elsewhere};
  EXPECT_EQ(names(order_optimal_candidates(ranked, "location-v1:country:de")),
            (std::vector<std::string>{"sound", "degraded", "unreachable", "failed long ago", "failed lately"}));
  // Seven go in and six come out, as the node without configurations is dropped whatever its
  // location.
  EXPECT_EQ(names(order_optimal_candidates(ranked, std::nullopt)).size(), 6u) << "no key: every location";
  EXPECT_TRUE(order_optimal_candidates(ranked, "location-v1:country:xx").empty());
}

TEST(OptimalOrder, WindowByFlagsThenQualityBucket) {
  SelectionCandidate low_share = node("share 0.42", {"l"}, 0);
  low_share.ok_share = 0.42;
  SelectionCandidate high_share = node("share 0.91", {"h"}, 1);
  high_share.ok_share = 0.91;
  SelectionCandidate no_share = node("no share", {"n"}, 2);  // bucket 5
  SelectionCandidate outside = node("outside the window", {"o"}, 3);
  // Its share of 1.0 is the highest here, but low health puts it outside the window, where the
  // share no longer moves a candidate.
  outside.health = 0;
  outside.ok_share = 1.0;

  EXPECT_EQ(names(order_optimal_candidates(std::vector{outside, low_share, no_share, high_share}, std::nullopt)),
            (std::vector<std::string>{"share 0.91", "no share", "share 0.42", "outside the window"}));

  SelectionCandidate busy = node("busy", {"b"}, 0);
  busy.busy = true;
  // The higher position would put this node second, so coming first shows that the busy flag
  // outweighs position.
  SelectionCandidate later = node("later", {"x"}, 1);
  EXPECT_EQ(names(order_optimal_candidates(std::vector{busy, later}, std::nullopt)),
            (std::vector<std::string>{"later", "busy"}))
      << "without any share the rank order stays";
}

}  // namespace
}  // namespace zorv::engine
