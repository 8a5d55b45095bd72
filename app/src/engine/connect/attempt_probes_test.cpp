/*
 * Checks the two calculations behind a probe round on fixed values: its time limit and the choice
 * of probes to repeat.
 */
#include "engine/connect/attempt_probes.hpp"

#include <gtest/gtest.h>

namespace zorv::engine {
namespace {

using std::chrono::milliseconds;

TEST(ProbeRoundLimit, TimeLeftKeptWithinBounds) {
  constexpr std::int64_t kNow = 1'700'000'000'000;
  struct Case {
    std::string_view name;
    std::optional<std::int64_t> deadline;
    milliseconds want;
  };
  // The last deadline is itself negative; its time left counts as 0 and is raised to 800 ms.
  const Case cases[] = {
      {"no deadline", std::nullopt, milliseconds{8000}},
      {"far away", kNow + 60'000, milliseconds{8000}},
      {"4 s left", kNow + 4000, milliseconds{4000}},
      {"500 ms left", kNow + 500, milliseconds{800}},
      {"long past", kNow - 3'000'000'000'000, milliseconds{800}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(probe_round_limit(c.deadline, kNow), c.want);
  }
}

TEST(ProbesNotPassed, OnlyNamesWithoutAPassingResultInListOrder) {
  const std::vector<TrafficProbe> probes = attempt_traffic_probes();
  // The results are not in probe order, and youtube has none, which must count as not passed, just
  // like the failed apple_captive.
  const std::vector<ProbeResult> results = {{"204", "google_204", 20'000, true},  // late still counts as passed
                                            {"timeout", "apple_captive", 8000, false},
                                            {"200", "cloudflare_trace", 10, true}};
  std::vector<std::string> names;
  for (const TrafficProbe& p : probes_not_passed(probes, results)) names.push_back(p.name);
  EXPECT_EQ(names, (std::vector<std::string>{"apple_captive", "youtube"}));
}

}  // namespace
}  // namespace zorv::engine
