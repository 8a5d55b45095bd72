// One server of a location as the optimal connect orders it: everything the ordering needs,
// gathered by the optimal-node ranking.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/small_parsers.hpp"

namespace zorv::selection {

// Result of a server's TCP latency probe; the numbers are the stored values.
enum class LatencyState : std::uint32_t { kFailed = 0, kMeasured = 1, kUnknown = 2 };

struct SelectionCandidate {
  // From the matched policy node; absent when no node matched.
  std::optional<double> baseline_weight;
  std::optional<double> weight;
  // Weighted random key in (0, 1]; higher goes first.
  std::optional<double> order_key;
  // Largest matching hint share; absent without a hint or a matching row.
  std::optional<double> ok_share;
  // Latest failure of a cooling-down configuration, when newer than every success.
  std::optional<std::int64_t> recent_failure_at;
  std::string id;
  std::string name;
  std::string location_key;
  std::vector<std::string> config_ids;  // attempt order
  std::optional<std::string> node_id;
  std::uint32_t tier_checked = 0;
  std::optional<json::NodeTier> tier;
  LatencyState latency_state = LatencyState::kUnknown;
  std::uint32_t latency_ms = 0;  // meaningful only when measured
  std::uint64_t order_index = 0;
  double health = 50.0;  // 0..100
  bool blocked = false;
  bool poor = false;
  bool recently_opened = false;
  bool holds_last_good = false;
  bool paid_tier = false;
  bool busy = false;
  bool filled = false;

  friend bool operator==(const SelectionCandidate&, const SelectionCandidate&) = default;
};

// A plain copy is deep; named for the callers that copy out of a shared list.
inline SelectionCandidate clone_candidate(const SelectionCandidate& candidate) { return candidate; }

}  // namespace zorv::selection
