// The pure part of the optimal-node ranking: one candidate per server of the location, with
// health, blocking, marks, policy weights and order key, hint share, and the order of its
// configurations. Latency is filled in by the latency step.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "clock.hpp"
#include "engine/ranking/optimal_snapshot.hpp"
#include "select/candidate.hpp"

namespace zorv::engine {

inline constexpr std::int64_t kHysteria2FirstWindowMs = 300'000;
inline constexpr std::int64_t kRecentlyOpenedWindowMs = 604'800'000;
inline constexpr std::int64_t kPoorWindowMs = 21'600'000;

// The entries of one location (all locations without a key) that are rankable and available.
std::vector<RankingEntry> select_rankable_entries(std::span<const RankingEntry> entries,
                                                  std::optional<std::string_view> location_key);

// How long a poor site mark lasts: 6 h, doubled per poor result after the first, at most 48 h.
std::int64_t poor_window_ms(std::uint32_t poor_times);

// One candidate per entry, in entry order, unsorted; every candidate's latency is unknown.
// The clock is read afresh for each use of now.
std::vector<selection::SelectionCandidate> build_optimal_candidates(const OptimalSnapshot& snapshot,
                                                                    const Clock& clock);

}  // namespace zorv::engine
