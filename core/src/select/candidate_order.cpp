#include "select/candidate_order.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "select/total_order.hpp"

namespace zorv::selection {
namespace {

// Stable insertion sort: moves an element left only past elements that go strictly after it.
template <class T, class Less>
void insertion_sort(std::span<T> list, Less less) {
  for (std::size_t i = 1; i < list.size(); ++i) {
    T item = std::move(list[i]);
    std::size_t j = i;
    while (j > 0 && less(item, list[j - 1])) {
      list[j] = std::move(list[j - 1]);
      --j;
    }
    list[j] = std::move(item);
  }
}

bool higher_bucket(const SelectionCandidate& a, const SelectionCandidate& b) {
  return quality_bucket(a) > quality_bucket(b);
}

bool pair_before(const CandidatePair& a, const CandidatePair& b) {
  if (a.key != b.key) return a.key < b.key;
  return a.candidate->order_index < b.candidate->order_index;
}

bool index_before(const SelectionCandidate* a, const SelectionCandidate* b) { return a->order_index < b->order_index; }

}  // namespace

double score_candidate(const SelectionCandidate& candidate) {
  double latency_term = 0.0;
  switch (candidate.latency_state) {
    case LatencyState::kUnknown:
      latency_term = 20.0;
      break;
    case LatencyState::kFailed:
      latency_term = 0.0;
      break;
    case LatencyState::kMeasured: {
      const double ms = static_cast<double>(std::max<std::uint32_t>(candidate.latency_ms, 1));
      latency_term = 0.4 * 100.0 / (1.0 + ms / 300.0);
      break;
    }
  }
  return 0.6 * candidate.health + latency_term;
}

double best_score(std::span<const SelectionCandidate* const> list) {
  double best = 0.0;
  for (const SelectionCandidate* c : list) {
    const double s = score_candidate(*c);
    if (s > best) best = s;  // NaN never compares greater
  }
  return best;
}

bool rank_before(double best, const SelectionCandidate& a, const SelectionCandidate& b) {
  if (a.busy != b.busy) return !a.busy;
  if (a.recently_opened != b.recently_opened) return a.recently_opened;
  if (a.holds_last_good != b.holds_last_good) return a.holds_last_good;

  const double threshold = best - kScoreWindow;
  const double score_a = score_candidate(a);
  const double score_b = score_candidate(b);
  const bool a_inside = total_compare(score_a, threshold) >= 0;
  const bool b_inside = total_compare(score_b, threshold) >= 0;
  if (a_inside != b_inside) return a_inside;
  if (!a_inside) {
    if (const int c = total_compare(score_a, score_b); c != 0) return c > 0;
  }

  constexpr double kLargest = std::numeric_limits<double>::max();
  if (const int c = total_compare(a.baseline_weight.value_or(kLargest), b.baseline_weight.value_or(kLargest)); c != 0) {
    return c < 0;
  }
  if (const int c = total_compare(a.order_key.value_or(-kLargest), b.order_key.value_or(-kLargest)); c != 0) {
    return c > 0;
  }
  return a.order_index < b.order_index;
}

void sort_ranked_candidates(std::span<const SelectionCandidate*> list, double best) {
  std::stable_sort(list.begin(), list.end(), [best](const SelectionCandidate* a, const SelectionCandidate* b) {
    return rank_before(best, *a, *b);
  });
}

void sort_candidates_small(std::span<const SelectionCandidate*> list, double best) {
  insertion_sort(
      list, [best](const SelectionCandidate* a, const SelectionCandidate* b) { return rank_before(best, *a, *b); });
}

void sort_by_rank(std::span<const SelectionCandidate*> list, double best) {
  if (list.size() >= kGeneralSortFrom) {
    sort_ranked_candidates(list, best);
  } else {
    sort_candidates_small(list, best);
  }
}

int quality_bucket(const SelectionCandidate& candidate) {
  if (!candidate.ok_share) return 5;
  const double share = *candidate.ok_share;
  if (std::isnan(share)) return 0;
  return static_cast<int>(std::round(std::clamp(share, 0.0, 1.0) * 10.0));
}

void sort_candidates_stable(std::span<SelectionCandidate> list) {
  std::stable_sort(list.begin(), list.end(), higher_bucket);
}

void sort_by_quality_bucket(std::span<SelectionCandidate> list) { insertion_sort(list, higher_bucket); }

void sort_by_bucket(std::span<SelectionCandidate> list) {
  if (list.size() >= kGeneralSortFrom) {
    sort_candidates_stable(list);
  } else {
    sort_by_quality_bucket(list);
  }
}

void sort_candidate_pairs(std::span<CandidatePair> pairs) { std::stable_sort(pairs.begin(), pairs.end(), pair_before); }

void sort_pairs_by_key(std::span<CandidatePair> pairs) { insertion_sort(pairs, pair_before); }

void sort_pairs(std::span<CandidatePair> pairs) {
  if (pairs.size() >= kGeneralSortFrom) {
    sort_candidate_pairs(pairs);
  } else {
    sort_pairs_by_key(pairs);
  }
}

std::vector<SelectionCandidate> collect_candidates(std::span<const SelectionCandidate* const> list) {
  std::vector<const SelectionCandidate*> order(list.begin(), list.end());
  if (order.size() >= kGeneralSortFrom) {
    std::stable_sort(order.begin(), order.end(), index_before);
  } else {
    insertion_sort(std::span<const SelectionCandidate*>(order), index_before);
  }
  std::vector<SelectionCandidate> copies;
  copies.reserve(order.size());
  for (const SelectionCandidate* c : order) copies.push_back(clone_candidate(*c));
  return copies;
}

std::optional<SelectionCandidate> next_unlisted_candidate(CandidateCursor& cursor,
                                                          const std::unordered_set<std::string>& names,
                                                          std::optional<std::string_view> location_key) {
  while (cursor.next < cursor.items.size()) {
    const SelectionCandidate& c = cursor.items[cursor.next++];
    if (names.contains(c.name)) continue;
    if (location_key && c.location_key != *location_key) continue;
    return clone_candidate(c);
  }
  return std::nullopt;
}

std::optional<std::string> next_unlisted_name(NameCursor& cursor, const std::unordered_set<std::string>& excluded,
                                              std::size_t position) {
  if (cursor.exhausted) return std::nullopt;
  while (cursor.next < cursor.items.size()) {
    const SelectionCandidate& c = cursor.items[cursor.next++];
    if (c.config_ids.size() <= position) continue;
    if (excluded.contains(c.config_ids[position])) continue;
    return c.config_ids[position];
  }
  cursor.exhausted = true;
  return std::nullopt;
}

}  // namespace zorv::selection
