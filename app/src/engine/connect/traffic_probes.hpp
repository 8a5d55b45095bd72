// The HTTP probes that prove a tunnel carries traffic: the fixed list, one probe, and the verdict
// of a connection attempt. A probe is judged by its status alone; its body is never read.
#pragma once

#include <chrono>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include <asio/awaitable.hpp>

#include "api/http_client.hpp"
#include "attempts/traffic_probe.hpp"
#include "clock.hpp"

namespace zorv::engine {

using attempts::ProbeResult;
using attempts::TrafficProbe;

class Engine;

inline constexpr std::string_view kOutcomeTimeout = "timeout";
inline constexpr std::string_view kOutcomeConnect = "connect";
inline constexpr std::string_view kOutcomeRequest = "request";

// A result counts toward the verdict only when it passed within this time.
inline constexpr std::int64_t kProbePassLimitMs = 15'000;

// The three probes every verdict needs two of: google_204, cloudflare_trace, apple_captive.
std::vector<TrafficProbe> base_traffic_probes();
// The video site's probe, which a strict verdict needs as well; the attempt appends it.
TrafficProbe youtube_probe();

// One GET through the probe client with `time_limit` as the request's own limit, ended at the
// reply head. Never fails: "204" and the like for a reply (ok inside the probe's range), else
// "timeout", "connect" or "request". ms is the difference of two wall-clock readings.
asio::awaitable<ProbeResult> probe_url(api::HttpClient& probe_client, const Clock& clock, TrafficProbe probe,
                                       std::chrono::milliseconds time_limit);

// One probe of an attempt's task set, holding the engine (and with it the probe client) alive.
asio::awaitable<ProbeResult> probe_attempt_traffic_task(std::shared_ptr<Engine> engine, TrafficProbe probe,
                                                        std::chrono::milliseconds time_limit);

// At least two of the three base names passed within 15000 ms (results of several rounds may be
// mixed; one passing result per name is enough); strict also needs youtube passed within it.
bool judge_traffic_probes(std::span<const ProbeResult> results, bool strict);

}  // namespace zorv::engine
