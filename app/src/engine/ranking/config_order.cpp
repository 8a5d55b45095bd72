#include "engine/ranking/config_order.hpp"

#include <algorithm>

#include "select/total_order.hpp"

namespace zorv::engine {

double connect_health(double successes, double failures, const std::optional<double>& ewma_connect_ms) {
  const double ratio = (successes + 3.0) / (successes + failures + 4.0);
  const double latency = ewma_connect_ms ? 0.2 * 100.0 / (1.0 + *ewma_connect_ms / 5000.0) : 10.0;
  return 0.5 * 100.0 * ratio + latency + 7.5 + 7.5;
}

double config_health(const ConfigStats& stats) {
  // In double: s + f + 4 overflows 32 bits near the counters' maximum.
  return connect_health(stats.successes, stats.failures, stats.ewma_connect_ms);
}

bool is_config_blocked(const ConfigStats& stats, std::int64_t now) {
  return stats.consecutive_failures > 0 || (stats.cooldown_until && *stats.cooldown_until > now);
}

bool compare_blocked_last(const ConfigOrderContext& ctx, const ConfigPosition& a, const ConfigPosition& b) {
  if (!ctx.stats.configs.empty()) {
    const ConfigStats* sa = ctx.stats.find_config(a.config_id);
    const ConfigStats* sb = ctx.stats.find_config(b.config_id);
    const bool blocked_a = sa && is_config_blocked(*sa, ctx.now);
    const bool blocked_b = sb && is_config_blocked(*sb, ctx.now);
    if (blocked_a != blocked_b) return !blocked_a;

    const double health_a = sa ? config_health(*sa) : kUnknownHealth;
    const double health_b = sb ? config_health(*sb) : kUnknownHealth;
    const double threshold = ctx.anchor_health - kHealthWindow;
    const bool inside_a = selection::total_compare(health_a, threshold) >= 0;
    const bool inside_b = selection::total_compare(health_b, threshold) >= 0;
    if (inside_a != inside_b) return inside_a;
    if (!inside_a) {
      if (const int c = selection::total_compare(health_a, health_b); c != 0) return c > 0;
    }
  }
  if (ctx.last_good_config_id) {
    const bool good_a = a.config_id == *ctx.last_good_config_id;
    const bool good_b = b.config_id == *ctx.last_good_config_id;
    if (good_a != good_b) return good_a;
  }
  return a.position < b.position;
}

void sort_configs_blocked_last(std::span<ConfigPosition> configs, const ConfigOrderContext& ctx) {
  std::stable_sort(configs.begin(), configs.end(), [&ctx](const ConfigPosition& a, const ConfigPosition& b) {
    return compare_blocked_last(ctx, a, b);
  });
}

void insertion_sort_configs_blocked_last(std::span<ConfigPosition> configs, const ConfigOrderContext& ctx) {
  for (std::size_t i = 1; i < configs.size(); ++i) {
    ConfigPosition item = std::move(configs[i]);
    std::size_t j = i;
    while (j > 0 && compare_blocked_last(ctx, item, configs[j - 1])) {
      configs[j] = std::move(configs[j - 1]);
      --j;
    }
    configs[j] = std::move(item);
  }
}

}  // namespace zorv::engine
