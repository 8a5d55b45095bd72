// Which catalogue configuration a location connect tries next: a score from the current
// network's statistics, a window of near-best scores, the most robust protocol class inside it,
// then fixed tie rules. Pure.
#pragma once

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

}  // namespace zorv::engine
