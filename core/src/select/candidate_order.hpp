// Scoring and the orderings with which the optimal connect arranges its candidates. Pure: no
// clock, no I/O, no locks. All sorts are stable; the "small" entry points sort by insertion
// without allocating and order exactly like the general ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "select/candidate.hpp"

namespace zorv::selection {

inline constexpr double kScoreWindow = 10.0;
// Lists at least this long go to the merge-based sort; shorter ones to insertion sort.
inline constexpr std::size_t kGeneralSortFrom = 21;

// 0.6 x health plus the latency term: unknown 20, failed 0, measured 40 / (1 + max(ms, 1) / 300).
double score_candidate(const SelectionCandidate& candidate);

// The largest score of the list (0 for an empty list); NaN scores are ignored.
double best_score(std::span<const SelectionCandidate* const> list);

// True when a goes strictly before b: not busy, recently opened, holds last good, inside the
// window [best - 10, ...), higher score only when both lie below it, baseline weight ascending
// (absent last), order key descending (absent last), order index ascending.
bool rank_before(double best, const SelectionCandidate& a, const SelectionCandidate& b);

void sort_ranked_candidates(std::span<const SelectionCandidate*> list, double best);
void sort_candidates_small(std::span<const SelectionCandidate*> list, double best);
// Picks the entry point by length.
void sort_by_rank(std::span<const SelectionCandidate*> list, double best);

// round-half-away(clamp(okShare, 0, 1) x 10); NaN gives 0; absent gives 5.
int quality_bucket(const SelectionCandidate& candidate);
// Higher bucket first; equal buckets keep their order.
void sort_candidates_stable(std::span<SelectionCandidate> list);
void sort_by_quality_bucket(std::span<SelectionCandidate> list);
void sort_by_bucket(std::span<SelectionCandidate> list);

// A candidate with a sort key (the engine passes recentFailureAt): key ascending, then order index.
struct CandidatePair {
  const SelectionCandidate* candidate = nullptr;
  std::int64_t key = 0;
};
void sort_candidate_pairs(std::span<CandidatePair> pairs);
void sort_pairs_by_key(std::span<CandidatePair> pairs);
void sort_pairs(std::span<CandidatePair> pairs);

// Deep copies sorted by order index ascending, equal indexes in input order.
std::vector<SelectionCandidate> collect_candidates(std::span<const SelectionCandidate* const> list);

// A cursor over a candidate list; it advances past every entry it examines.
struct CandidateCursor {
  std::span<const SelectionCandidate> items;
  std::size_t next = 0;
};

// Copy of the next candidate whose name is not in `names` and, when a key is given, whose
// location key equals it; none when the list is exhausted.
std::optional<SelectionCandidate> next_unlisted_candidate(CandidateCursor& cursor,
                                                          const std::unordered_set<std::string>& names,
                                                          std::optional<std::string_view> location_key);

// The try-list cursor: once exhausted it stays exhausted.
struct NameCursor {
  std::span<const SelectionCandidate> items;
  std::size_t next = 0;
  bool exhausted = false;
};

// The next candidate's config_ids[position] that is not in `excluded`; candidates with no id
// at that position are passed over.
std::optional<std::string> next_unlisted_name(NameCursor& cursor, const std::unordered_set<std::string>& excluded,
                                              std::size_t position);

}  // namespace zorv::selection
