/*
 * Checks how location candidates are scored and ranked on hand-built inputs, with no store,
 * payload or eligibility filter involved. One test pins the score as a mean of three parts, one
 * sends a table of small candidate lists through choose_location_candidate, and one pins the class
 * numbers, of which that choice prefers the smallest. Rows without statistics give their
 * candidates equal scores of 62.5, so there the class and tie rules alone settle the result.
 */
#include "engine/connect/location_choice.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace zorv::engine {
namespace {

// Without a location, the location's share of the score falls back on the configuration's health,
// so one entry in stats.configs moves two of the three parts.
selection::ConfigCandidate config_candidate(std::string id, Protocol protocol, std::int64_t priority = 0,
                                            std::optional<std::string> location = std::nullopt) {
  selection::ConfigCandidate c;
  c.config_id = std::move(id);
  c.protocol = protocol;
  c.server_priority = priority;
  c.location_id = std::move(location);
  c.usable = true;
  return c;
}

TEST(LocationChoice, ScoreMeansConfigurationProtocolAndLocation) {
  NetworkStats stats;
  // With nothing stored, the configuration and protocol parts are each 50*3/4 + 10 + 15 = 62.5,
  // and the location part repeats the configuration's.
  EXPECT_DOUBLE_EQ(score_location_candidate(config_candidate("a", Protocol::kXray, 0, "loc"), stats), 62.5);
  stats.configs["a"] = ConfigStats{.successes = 1, .ewma_connect_ms = 5000.0};
  stats.protocols[Protocol::kXray] = ProtocolStats{.failures = 4};
  stats.locations["loc"] = LocationStats{.successes = 1};
  // config 50*4/5 + 10 + 15 = 65; protocol 50*3/8 + 10 + 15 = 43.75; location 100*4/5 = 80.
  EXPECT_DOUBLE_EQ(score_location_candidate(config_candidate("a", Protocol::kXray, 0, "loc"), stats),
                   (65 + 43.75 + 80) / 3);
  EXPECT_DOUBLE_EQ(score_location_candidate(config_candidate("a", Protocol::kXray, 0, "other"), stats),
                   (65 + 43.75 + 65) / 3)
      << "a location without statistics counts like the configuration";
}

TEST(LocationChoice, WindowThenClassThenTieRules) {
  const auto failed = [](std::uint32_t n) { return ConfigStats{.failures = n}; };
  struct Case {
    std::string_view name;
    std::vector<selection::ConfigCandidate> candidates;
    NetworkStats stats;
    std::string_view want;
  };
  // One failure lowers a configuration to 50*3/5 + 25 = 55 and its score to (55 + 62.5 + 55) / 3 =
  // 57.5, which is exactly the floor 62.5 - 5 and still inside. Six failures give 40 and 47.5,
  // which is outside. Except in that row the winner stands second, so taking the first candidate
  // would fail.
  const Case cases[] = {
      {"no statistics: the higher priority",
       {config_candidate("a", Protocol::kXray, 1), config_candidate("b", Protocol::kXray, 5)},
       {},
       "b"},
      {"then the lower protocol",
       {config_candidate("a", Protocol::kTrojan), config_candidate("b", Protocol::kVmess)},
       {},
       "b"},
      {"then the smaller id",
       {config_candidate("b", Protocol::kXray), config_candidate("a", Protocol::kXray)},
       {},
       "a"},
      {"a shorter prefix is smaller",
       {config_candidate("ab", Protocol::kXray), config_candidate("a", Protocol::kXray)},
       {},
       "a"},
      {"the last good one before priority",
       {config_candidate("a", Protocol::kXray, 9), config_candidate("b", Protocol::kXray)},
       NetworkStats{.last_good_config_id = "b"},
       "b"},
      {"the proxy class inside the window beats a better VPN score",
       {config_candidate("wg", Protocol::kWireguard), config_candidate("vm", Protocol::kVmess)},
       NetworkStats{.configs = {{"vm", failed(1)}}},
       "vm"},
      {"more than 5 below the best is out whatever its class",
       {config_candidate("wg", Protocol::kWireguard), config_candidate("vm", Protocol::kVmess)},
       NetworkStats{.configs = {{"vm", failed(6)}}},
       "wg"},
      {"TUIC before the VPN class",
       {config_candidate("wg", Protocol::kWireguard, 9), config_candidate("tu", Protocol::kTuic)},
       {},
       "tu"},
      {"the higher score inside the class",
       {config_candidate("a", Protocol::kXray, 9), config_candidate("b", Protocol::kXray)},
       NetworkStats{.configs = {{"a", failed(1)}}},
       "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(choose_location_candidate(c.candidates, c.stats).config_id, c.want);
  }
}

TEST(LocationChoice, ProtocolClasses) {
  // The lists are written out by hand, so a new protocol needs its own entry here.
  for (Protocol p :
       {Protocol::kHysteria2, Protocol::kXray, Protocol::kVmess, Protocol::kTrojan, Protocol::kShadowsocks}) {
    EXPECT_EQ(protocol_class(p), 0);
  }
  EXPECT_EQ(protocol_class(Protocol::kTuic), 1);
  for (Protocol p : {Protocol::kWireguard, Protocol::kAmneziawg, Protocol::kOpenvpn}) EXPECT_EQ(protocol_class(p), 2);
}

}  // namespace
}  // namespace zorv::engine
