#include "engine/connect/location_choice.hpp"

#include <algorithm>
#include <iterator>
#include <limits>
#include <vector>

#include "engine/ranking/config_order.hpp"

namespace zorv::engine {
namespace {

template <class Map, class Key>
const typename Map::mapped_type* find_entry(const Map& map, const Key& key) {
  const auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

struct Scored {
  const selection::ConfigCandidate* candidate;
  double score;
};

// A three-way comparison where equal and incomparable (NaN) scores tie.
int compare_scores(double a, double b) {
  if (a > b) return 1;
  if (a < b) return -1;
  return 0;
}

// True when a ranks above b under the tie rules.
bool ranks_above(const Scored& a, const Scored& b, const std::optional<std::string>& last_good) {
  if (const int by_score = compare_scores(a.score, b.score); by_score != 0) return by_score > 0;
  const bool a_last_good = last_good && a.candidate->config_id == *last_good;
  const bool b_last_good = last_good && b.candidate->config_id == *last_good;
  if (a_last_good != b_last_good) return a_last_good;
  if (a.candidate->server_priority != b.candidate->server_priority) {
    return a.candidate->server_priority > b.candidate->server_priority;
  }
  if (a.candidate->protocol != b.candidate->protocol) return a.candidate->protocol < b.candidate->protocol;
  return a.candidate->config_id < b.candidate->config_id;
}

// The first item in the order `before` (a strict weak order; equal items keep their list order)
// that `accepts`. The top one usually is, so the whole list is sorted only when it is not.
template <class Before, class Accepts>
const Scored* first_accepted(const std::vector<Scored>& items, Before before, Accepts accepts) {
  const Scored* top = nullptr;
  for (const Scored& item : items) {
    if (top == nullptr || before(item, *top)) top = &item;
  }
  if (top == nullptr || accepts(*top)) return top;
  std::vector<const Scored*> order;
  order.reserve(items.size());
  for (const Scored& item : items) order.push_back(&item);
  std::stable_sort(order.begin(), order.end(), [&](const Scored* a, const Scored* b) { return before(*a, *b); });
  for (const Scored* item : order) {
    if (accepts(*item)) return item;
  }
  return nullptr;
}

// The choice among the candidates that `usable` accepts, asking it about as few as the rules
// allow: the best usable score fixes the window, then the window's members are asked in the
// order of class and rank.
template <class Usable>
const selection::ConfigCandidate* choose_usable(const std::vector<const selection::ConfigCandidate*>& candidates,
                                                const NetworkStats& stats, Usable usable) {
  const auto accepts = [&](const Scored& s) { return usable(*s.candidate); };
  std::vector<Scored> rated;
  rated.reserve(candidates.size());
  for (const selection::ConfigCandidate* candidate : candidates) {
    rated.push_back({candidate, score_location_candidate(*candidate, stats)});
  }
  // Inside the window: the smaller class first, then the tie rules.
  const auto before = [&](const Scored& a, const Scored& b) {
    const int class_a = protocol_class(a.candidate->protocol);
    const int class_b = protocol_class(b.candidate->protocol);
    if (class_a != class_b) return class_a < class_b;
    return ranks_above(a, b, stats.last_good_config_id);
  };
  // NaN and the lowest value never raise the best above where its search starts. Equal scores
  // are asked in the window's order, so the one that fixes the best is usually the one chosen.
  double best = std::numeric_limits<double>::lowest();
  std::vector<Scored> raising;
  std::copy_if(rated.begin(), rated.end(), std::back_inserter(raising),
               [best](const Scored& s) { return s.score > best; });
  const auto higher = [&](const Scored& a, const Scored& b) {
    return a.score != b.score ? a.score > b.score : before(a, b);
  };
  if (const Scored* top = first_accepted(raising, higher, accepts)) best = top->score;
  std::vector<Scored> window;
  std::copy_if(rated.begin(), rated.end(), std::back_inserter(window),
               [best](const Scored& s) { return s.score >= best - kLocationScoreWindow; });
  if (const Scored* chosen = first_accepted(window, before, accepts)) return chosen->candidate;
  // Only NaN scores everywhere leave the window empty; the first candidate is then as good as any.
  for (const selection::ConfigCandidate* candidate : candidates) {
    if (usable(*candidate)) return candidate;
  }
  return nullptr;
}

// The payload check of each candidate, asked once.
class PayloadMemo {
 public:
  PayloadMemo(std::span<const selection::ConfigCandidate> candidates, const PayloadCheck& check)
      : candidates_(candidates), check_(check), known_(candidates.size(), kUnknown) {}

  bool operator()(const selection::ConfigCandidate& candidate) {
    const auto index = static_cast<std::size_t>(&candidate - candidates_.data());
    if (known_[index] == kUnknown) known_[index] = check_(index) ? kOpens : kFails;
    return known_[index] == kOpens;
  }

 private:
  static constexpr signed char kUnknown = 0;
  static constexpr signed char kOpens = 1;
  static constexpr signed char kFails = -1;

  std::span<const selection::ConfigCandidate> candidates_;
  const PayloadCheck& check_;
  std::vector<signed char> known_;
};

}  // namespace

int protocol_class(Protocol protocol) {
  switch (protocol) {
    case Protocol::kTuic:
      return 1;
    case Protocol::kWireguard:
    case Protocol::kAmneziawg:
    case Protocol::kOpenvpn:
      return 2;
    case Protocol::kHysteria2:
    case Protocol::kXray:
    case Protocol::kVmess:
    case Protocol::kTrojan:
    case Protocol::kShadowsocks:
      return 0;
  }
  return 2;
}

double score_location_candidate(const selection::ConfigCandidate& candidate, const NetworkStats& stats) {
  const ConfigStats* config = find_entry(stats.configs, candidate.config_id);
  const ProtocolStats* protocol = find_entry(stats.protocols, candidate.protocol);
  const double config_term = config ? config_health(*config) : connect_health(0, 0, std::nullopt);
  const double protocol_term = protocol
                                   ? connect_health(protocol->successes, protocol->failures, protocol->ewma_connect_ms)
                                   : connect_health(0, 0, std::nullopt);
  double location_term = config_term;
  if (candidate.location_id) {
    if (const LocationStats* location = find_entry(stats.locations, *candidate.location_id)) {
      const double s = location->successes;
      const double f = location->failures;
      location_term = 100.0 * (s + 3.0) / (s + f + 4.0);
    }
  }
  return (config_term + protocol_term + location_term) / 3.0;
}

const selection::ConfigCandidate& choose_location_candidate(std::span<const selection::ConfigCandidate> candidates,
                                                            const NetworkStats& stats) {
  std::vector<const selection::ConfigCandidate*> all;
  all.reserve(candidates.size());
  for (const selection::ConfigCandidate& candidate : candidates) all.push_back(&candidate);
  return *choose_usable(all, stats, [](const selection::ConfigCandidate&) { return true; });
}

const selection::ConfigCandidate* pick_location_candidate(std::span<const selection::ConfigCandidate> candidates,
                                                          const selection::CandidateFilter& filter,
                                                          const NetworkStats& stats,
                                                          const PayloadCheck& payload_opens) {
  std::vector<const selection::ConfigCandidate*> eligible;
  std::vector<const selection::ConfigCandidate*> unsuppressed;
  selection::RecordCursor cursor{candidates};
  while (const selection::ConfigCandidate* view = selection::next_eligible_record(cursor, filter)) {
    eligible.push_back(view);
    selection::RecordCursor one{std::span(view, 1)};
    if (selection::next_unsuppressed_config(one, false, stats, filter.now) != nullptr) unsuppressed.push_back(view);
  }
  PayloadMemo opens{candidates, payload_opens};
  if (const selection::ConfigCandidate* chosen = choose_usable(unsuppressed, stats, std::ref(opens))) return chosen;
  // The user asked to retry the selected location: cooling-down and suppressed ones count too.
  if (filter.retry && filter.location_ids && !eligible.empty()) return choose_usable(eligible, stats, std::ref(opens));
  return nullptr;
}

}  // namespace zorv::engine
