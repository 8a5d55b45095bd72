/*
 * Turns ranked candidates into the flat list of configurations to try. order_optimal_candidates
 * splits them into four groups by pointer, orders each group on its own and joins copies of them;
 * optimal_try_list then takes the configurations from that order in rounds. The second step looks
 * at neither health nor failures, so the grouping has to be done before it.
 */
#include "engine/connect/optimal_try_order.hpp"

#include <algorithm>

#include "select/candidate_order.hpp"

namespace zorv::engine {
namespace {

using selection::LatencyState;
using selection::SelectionCandidate;

struct Groups {
  std::vector<const SelectionCandidate*> sound;           // S
  std::vector<const SelectionCandidate*> degraded;        // G
  std::vector<const SelectionCandidate*> unreachable;     // F: the latency probe failed
  std::vector<selection::CandidatePair> recently_failed;  // P, keyed by the failure's time
};

Groups split_groups(std::span<const SelectionCandidate> ranked, std::optional<std::string_view> location_key) {
  Groups groups;
  for (const SelectionCandidate& c : ranked) {
    if ((location_key && c.location_key != *location_key) || c.config_ids.empty()) continue;
    // The first match decides, so a recent failure outweighs the latency state, and that outweighs
    // the blocked flag: a blocked node whose probe failed lands in unreachable, not in degraded.
    if (c.recent_failure_at) {
      groups.recently_failed.push_back({&c, *c.recent_failure_at});
    } else if (c.latency_state == LatencyState::kFailed) {
      groups.unreachable.push_back(&c);
    } else if (c.blocked) {
      groups.degraded.push_back(&c);
    } else {
      groups.sound.push_back(&c);
    }
  }
  return groups;
}

bool same_flags(const SelectionCandidate& a, const SelectionCandidate& b) {
  return a.busy == b.busy && a.recently_opened == b.recently_opened && a.holds_last_good == b.holds_last_good;
}

// The leading run of the window (same flags as the first) ordered by the hint's quality bucket.
void sort_window_run(std::vector<SelectionCandidate>& sound, double best) {
  if (sound.size() < 2 || std::ranges::none_of(sound, [](const auto& c) { return c.ok_share.has_value(); })) return;
  // The run ends at the first candidate that scores below the window or differs in a flag, even if
  // later ones would qualify again. With busy = no, no, yes, no and all four in the window, only
  // the first two are re-sorted.
  std::size_t run = 0;
  while (run < sound.size() && selection::score_candidate(sound[run]) >= best - selection::kScoreWindow &&
         same_flags(sound[run], sound.front())) {
    ++run;
  }
  if (run >= 2) selection::sort_by_quality_bucket(std::span(sound).first(run));
}

void append(std::vector<SelectionCandidate>& out, std::vector<SelectionCandidate> more) {
  out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

}  // namespace

std::vector<SelectionCandidate> order_optimal_candidates(std::span<const SelectionCandidate> ranked,
                                                         std::optional<std::string_view> location_key) {
  Groups groups = split_groups(ranked, location_key);
  const double best = selection::best_score(groups.sound);
  selection::sort_by_rank(groups.sound, best);
  std::vector<SelectionCandidate> ordered;
  ordered.reserve(ranked.size());
  // The groups point into ranked, so the sound candidates are copied out before the window is
  // re-sorted by value.
  for (const SelectionCandidate* c : groups.sound) ordered.push_back(*c);
  sort_window_run(ordered, best);
  append(ordered, selection::collect_candidates(groups.degraded));
  append(ordered, selection::collect_candidates(groups.unreachable));
  selection::sort_candidate_pairs(groups.recently_failed);
  for (const selection::CandidatePair& pair : groups.recently_failed) ordered.push_back(*pair.candidate);
  return ordered;
}

std::vector<std::string> optimal_try_list(std::span<const SelectionCandidate> ordered,
                                          const std::unordered_set<std::string>& excluded) {
  std::size_t widest = 0;
  for (const SelectionCandidate& c : ordered) widest = std::max(widest, c.config_ids.size());
  std::vector<std::string> tries;
  for (std::size_t round = 0; round < widest; ++round) {
    for (const SelectionCandidate& c : ordered) {
      // An exclusion doesn't pull the candidate's next configuration forward: A with a1, a2 and B
      // with b1 give b1, a2 when a1 is excluded.
      if (round < c.config_ids.size() && !excluded.contains(c.config_ids[round])) tries.push_back(c.config_ids[round]);
    }
  }
  return tries;
}

}  // namespace zorv::engine
