// Which catalogue configuration a location connect tries next: a score from the current
// network's statistics, a window of near-best scores, the most robust protocol class inside it,
// then fixed tie rules. Pure.
#pragma once

#include <cstddef>
#include <functional>
#include <span>

#include "select/eligibility.hpp"
#include "select/stats.hpp"

namespace zorv::engine {

inline constexpr double kLocationScoreWindow = 5.0;

// 0 for the proxy protocols (HYSTERIA2, XRAY, VMESS, TROJAN, SHADOWSOCKS), 1 for TUIC, 2 for the
// VPN protocols (WIREGUARD, AMNEZIAWG, OPENVPN).
int protocol_class(Protocol protocol);

// The mean of the configuration's health, its protocol's health and its location's success
// share (the configuration's health when the location has no statistics). 62.5 with none at all.
double score_location_candidate(const selection::ConfigCandidate& candidate, const NetworkStats& stats);

// The candidate to try among `candidates` (not empty): inside the window of best - 5, the smallest
// protocol class, then the higher score, the network's last good configuration, the higher server
// priority, the lower protocol and the smaller configId.
const selection::ConfigCandidate& choose_location_candidate(std::span<const selection::ConfigCandidate> candidates,
                                                            const NetworkStats& stats);

// Whether the candidate at an index of the pass can be used after all (its payload opens and
// maps); asked at most once per index.
using PayloadCheck = std::function<bool(std::size_t index)>;

// What choose_location_candidate gives over the candidates that both filters of `filter` pass and
// `payload_opens` accepts (under the retry override of a selected location, over every such
// eligible one); none when none is left. The candidates' `usable` says what their records allow;
// the payload check runs only on the candidates in the way of the choice, best first, since
// opening and mapping every payload is what a pass would otherwise cost.
const selection::ConfigCandidate* pick_location_candidate(std::span<const selection::ConfigCandidate> candidates,
                                                          const selection::CandidateFilter& filter,
                                                          const NetworkStats& stats, const PayloadCheck& payload_opens);

}  // namespace zorv::engine
