/*
 * Calls record_connect_success on stores built in memory and reads the resulting statistics back.
 * The cases cover the averaging, the clamping of odd connect times, and the clearing of failure
 * state; a fixed time stands in for the clock, so results can be compared exactly.
 */
#include "engine/connect/connect_success.hpp"

#include <gtest/gtest.h>

namespace zorv::engine {
namespace {

constexpr std::int64_t kNow = 1'700'000'000'000;

// Passing std::nullopt gives a record without a location; leaving the argument out gives "loc-1".
ConfigRecord record_of(std::string id, std::optional<std::string> location = "loc-1") {
  ConfigRecord r;
  r.config_id = std::move(id);
  r.protocol = Protocol::kXray;
  r.location_id = std::move(location);
  return r;
}

TEST(ConnectSuccess, AveragesStartWithTheSampleThenWeighTheOldFourTimes) {
  store::StoreData data;
  const ConfigRecord record = record_of("c1");
  record_connect_success(data, record, "net", 2000, kNow);
  EXPECT_EQ(data.stats.at("net").configs.at("c1").ewma_connect_ms, 2000.0);
  // The second sample meets an average of 2000, so 0.8 * 2000 + 0.2 * 1000 = 1800 for the
  // configuration and for the protocol alike.
  record_connect_success(data, record, "net", 1000, kNow);
  EXPECT_DOUBLE_EQ(*data.stats.at("net").configs.at("c1").ewma_connect_ms, 1800.0);
  EXPECT_DOUBLE_EQ(*data.stats.at("net").protocols.at(Protocol::kXray).ewma_connect_ms, 1800.0);
  EXPECT_EQ(data.stats.at("net").locations.at("loc-1").successes, 2u);
}

TEST(ConnectSuccess, SamplesFromAClockThatJumpedAreKeptInRange) {
  struct Case {
    std::string_view name;
    std::int64_t connect_ms;
    double want;
  };
  // The first two cases are one day, 86'400'000 ms, in either direction: they end at the lower
  // bound 0 and the upper bound 600'000. The third shows that the upper bound itself is accepted.
  const Case cases[] = {
      {"clock stepped back", -86'400'000, 0.0},
      {"clock jumped ahead", 86'400'000, 600'000.0},
      {"the limit itself", 600'000, 600'000.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh store for each case leaves no earlier average, so the stored value is the clamped
    // sample itself and not a blend with the previous case.
    store::StoreData data;
    record_connect_success(data, record_of("c1"), "net", c.connect_ms, kNow);
    EXPECT_EQ(data.stats.at("net").configs.at("c1").ewma_connect_ms, c.want);
  }
}

TEST(ConnectSuccess, ClearsFailuresSuppressionAndTheAuthMark) {
  store::StoreData data;
  data.records.push_back(record_of("c1", std::nullopt));
  data.auth_rejected_until["c1"] = kNow + 1000;
  NetworkStats& stats = data.stats["net"];
  stats.configs["c1"] = ConfigStats{.failures = 4, .consecutive_failures = 4, .cooldown_until = kNow + 60'000};
  stats.protocols[Protocol::kXray] =
      ProtocolStats{.failures = 3, .consecutive_failures = 3, .suppression_level = 2, .suppressed_until = kNow + 1};

  // The argument is the stored record itself, so the call writes last_used_at to the object it
  // also reads from.
  record_connect_success(data, data.records[0], "net", 900, kNow);

  const ConfigStats& config = stats.configs.at("c1");
  // The total of failures survives a success; the run of consecutive failures is what goes back to
  // zero.
  EXPECT_EQ(config.failures, 4u);
  EXPECT_EQ(config.consecutive_failures, 0u);
  EXPECT_FALSE(config.cooldown_until);
  EXPECT_EQ(config.last_success_at, kNow);
  const ProtocolStats& protocol = stats.protocols.at(Protocol::kXray);
  EXPECT_EQ(protocol.suppression_level, 0u);
  EXPECT_FALSE(protocol.suppressed_until);
  EXPECT_EQ(protocol.consecutive_failures, 0u);
  EXPECT_EQ(stats.last_good_config_id, "c1");
  EXPECT_EQ(stats.last_good_at, kNow);
  EXPECT_TRUE(stats.locations.empty()) << "a record without a location counts none";
  EXPECT_FALSE(data.auth_rejected_until.contains("c1"));
  EXPECT_EQ(data.records[0].last_used_at, kNow);
}

}  // namespace
}  // namespace zorv::engine
