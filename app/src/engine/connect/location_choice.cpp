#include "engine/connect/location_choice.hpp"

#include <algorithm>
#include <limits>
#include <vector>

#include "engine/config_order.hpp"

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
  const double protocol_term = protocol ? connect_health(protocol->successes, protocol->failures,
                                                         protocol->ewma_connect_ms)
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
  std::vector<Scored> scored;
  scored.reserve(candidates.size());
  double best = std::numeric_limits<double>::lowest();
  for (const selection::ConfigCandidate& candidate : candidates) {
    scored.push_back({&candidate, score_location_candidate(candidate, stats)});
    if (scored.back().score > best) best = scored.back().score;
  }
  int smallest_class = std::numeric_limits<int>::max();
  for (const Scored& s : scored) {
    if (s.score >= best - kLocationScoreWindow) smallest_class = std::min(smallest_class, protocol_class(s.candidate->protocol));
  }
  // Only NaN scores everywhere leave the window empty; the first candidate is then as good as any.
  const Scored* chosen = nullptr;
  for (const Scored& s : scored) {
    if (!(s.score >= best - kLocationScoreWindow) || protocol_class(s.candidate->protocol) != smallest_class) continue;
    if (chosen == nullptr || ranks_above(s, *chosen, stats.last_good_config_id)) chosen = &s;
  }
  return chosen ? *chosen->candidate : candidates.front();
}

}  // namespace zorv::engine
