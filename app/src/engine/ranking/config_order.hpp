// Health of one configuration from its statistics, and the order of the configurations inside
// one server: usable before failing, inside the health window, last good, then list position.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "select/stats.hpp"

namespace zorv::engine {

// Health of a configuration without statistics, where a value is needed.
inline constexpr double kUnknownHealth = 50.0;
inline constexpr double kHealthWindow = 10.0;

// 50 x (s + 3) / (s + f + 4) + (e ? 20 / (1 + e / 5000) : 10) + 15: the health of anything with
// successes s, failures f and the connect-time average e; between 15 and 85 for e >= 0.
double connect_health(double successes, double failures, const std::optional<double>& ewma_connect_ms);
double config_health(const ConfigStats& stats);

// Failing in a row, or cooling down after now.
bool is_config_blocked(const ConfigStats& stats, std::int64_t now);

struct ConfigOrderContext {
  const NetworkStats& stats;
  std::int64_t now = 0;
  double anchor_health = 0.0;  // the best health among the server's configurations
  std::optional<std::string> last_good_config_id;
};

// A configuration id with its position in the server's list.
struct ConfigPosition {
  std::uint64_t position = 0;
  std::string config_id;
};

// True when a goes strictly before b.
bool compare_blocked_last(const ConfigOrderContext& ctx, const ConfigPosition& a, const ConfigPosition& b);

void sort_configs_blocked_last(std::span<ConfigPosition> configs, const ConfigOrderContext& ctx);
void insertion_sort_configs_blocked_last(std::span<ConfigPosition> configs, const ConfigOrderContext& ctx);

}  // namespace zorv::engine
