// The order in which the optimal connect tries the ranked nodes of one pass: not recently failed
// and healthy first (by rank, the leading window re-sorted by the hint's quality), then degraded,
// then unreachable, then the recently failed (oldest failure first).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "select/candidate.hpp"

namespace zorv::engine {

// Candidates of `location_key` (all when none) with at least one configuration, in try order.
std::vector<selection::SelectionCandidate> order_optimal_candidates(
    std::span<const selection::SelectionCandidate> ranked, std::optional<std::string_view> location_key);

// Round robin over the ordered candidates: every first configuration, then every second, ...;
// excluded configurations left out.
std::vector<std::string> optimal_try_list(std::span<const selection::SelectionCandidate> ordered,
                                          const std::unordered_set<std::string>& excluded);

}  // namespace zorv::engine
