// What a policy node contributes to a candidate: its weight and busy flag while its load
// measurement is fresh, and a weighted random order key that is stable per device and node.
#pragma once

#include <cstdint>
#include <string_view>

#include "select/selection_policy.hpp"

namespace zorv::engine {

inline constexpr double kMinBaselineWeight = 0.05;
inline constexpr double kMinExponentWeight = 0.001;
inline constexpr double kMeasurementMaxAgeMs = 900'000.0;
inline constexpr std::string_view kOrderKeyContext = "zorv-selection:";

struct NodeWeighting {
  bool fresh = false;
  bool busy = false;  // honoured only while fresh
  double weight = 0;  // max(baselineWeight, 0.05), times `weight` while fresh
};

// Fresh: measured, not more than 60 s ahead of now, not older than 15 minutes, and now before the
// policy's expiry.
NodeWeighting weigh_policy_node(const selection::PolicyNode& node, const selection::SelectionPolicy& policy,
                                std::int64_t now_ms);

// u^(1 / max(w, 0.001)) with u = (B + 0.5) x 2^-48, B the first 6 bytes (big-endian) of
// SHA-256("zorv-selection:" + device id + ":" + node name); in (0, 1].
double policy_order_key(std::string_view device_id, std::string_view node_name, double weight);

}  // namespace zorv::engine
