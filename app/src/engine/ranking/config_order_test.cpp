#include "engine/ranking/config_order.hpp"

#include <gtest/gtest.h>

#include <random>

namespace zorv::engine {
namespace {

constexpr std::int64_t kConfigOrderNow = 1'700'000'000'000;

ConfigStats stats_of(std::uint32_t s, std::uint32_t f, std::optional<double> ewma = std::nullopt) {
  ConfigStats c;
  c.successes = s;
  c.failures = f;
  c.ewma_connect_ms = ewma;
  return c;
}

TEST(ConfigHealthTest, Table) {
  struct Case {
    const char* name;
    ConfigStats stats;
    double want;
  };
  const Case cases[] = {
      {"empty", stats_of(0, 0), 62.5},
      {"one success, fast", stats_of(1, 0, 0.0), 50.0 * 4.0 / 5.0 + 20.0 + 15.0},
      {"failures only", stats_of(0, 4), 50.0 * 3.0 / 8.0 + 10.0 + 15.0},
      {"slow connects", stats_of(10, 0, 5000.0), 50.0 * 13.0 / 14.0 + 10.0 + 15.0},
      {"counters at their maximum do not wrap", stats_of(UINT32_MAX, UINT32_MAX),
       50.0 * (UINT32_MAX + 3.0) / (2.0 * UINT32_MAX + 4.0) + 25.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(config_health(c.stats), c.want);
  }
}

TEST(CompareBlockedLastTest, BlockedWindowLastGoodPosition) {
  NetworkStats stats;
  stats.configs["blocked"] = stats_of(5, 1);
  stats.configs["blocked"].consecutive_failures = 1;
  stats.configs["cooling"] = stats_of(5, 0);
  stats.configs["cooling"].cooldown_until = kConfigOrderNow + 1;
  stats.configs["cooled"] = stats_of(0, 0);
  stats.configs["cooled"].cooldown_until = kConfigOrderNow;  // ends exactly now: no longer blocked
  stats.configs["weak"] = stats_of(0, 30);                   // health about 29.7: below a window at 62.5 - 10
  stats.configs["weaker"] = stats_of(0, 60);
  const ConfigOrderContext ctx{stats, kConfigOrderNow, 62.5, std::string("last")};

  struct Case {
    const char* name;
    ConfigPosition a, b;
    bool a_first;
  };
  const Case cases[] = {
      {"unblocked before blocked", {5, "cooled"}, {0, "blocked"}, true},
      {"cooling down counts as blocked", {0, "cooling"}, {9, "unknown"}, false},
      {"inside window before below", {9, "unknown"}, {0, "weak"}, true},
      {"both below: higher health first", {9, "weak"}, {0, "weaker"}, true},
      {"inside: last good first", {9, "last"}, {0, "unknown"}, true},
      {"then position", {1, "unknown"}, {2, "other"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(compare_blocked_last(ctx, c.a, c.b), c.a_first);
    EXPECT_EQ(compare_blocked_last(ctx, c.b, c.a), !c.a_first);
  }
}

TEST(CompareBlockedLastTest, EmptyStatisticsUseLastGoodThenPosition) {
  NetworkStats empty;
  std::vector<ConfigPosition> configs = {{0, "a"}, {1, "b"}, {2, "c"}};
  insertion_sort_configs_blocked_last(configs, {empty, kConfigOrderNow, 0.0, std::string("c")});
  EXPECT_EQ(configs[0].config_id, "c");
  EXPECT_EQ(configs[1].config_id, "a");
  EXPECT_EQ(configs[2].config_id, "b");
}

TEST(CompareBlockedLastTest, SmallAndGeneralSortsAgree) {
  NetworkStats stats;
  std::mt19937 rng(3);
  std::vector<ConfigPosition> configs;
  for (std::uint64_t i = 0; i < 30; ++i) {
    const std::string id = "c" + std::to_string(i);
    configs.push_back({i, id});
    if (rng() % 3) {
      ConfigStats s = stats_of(rng() % 10, rng() % 10);
      s.consecutive_failures = rng() % 4 == 0 ? 1 : 0;
      stats.configs[id] = s;
    }
  }
  const ConfigOrderContext ctx{stats, kConfigOrderNow, 70.0, std::string("c7")};
  auto a = configs;
  auto b = configs;
  sort_configs_blocked_last(a, ctx);
  insertion_sort_configs_blocked_last(b, ctx);
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].config_id, b[i].config_id);
}

}  // namespace
}  // namespace zorv::engine
