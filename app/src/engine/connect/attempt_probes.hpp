// The probe rounds of a connection attempt: round 0 sends every probe at once, round 1 (after a
// 1 s pause) repeats only the names that have not passed, unless the deadline is too near.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include <asio/awaitable.hpp>

#include "attempts/traffic_probe.hpp"

namespace zorv::engine {

using attempts::ProbeResult;
using attempts::TrafficProbe;

class Engine;

inline constexpr std::chrono::milliseconds kProbeRoundPause{1000};
inline constexpr std::int64_t kProbeLimitMs = 8000;
inline constexpr std::int64_t kMinProbeLimitMs = 800;

// google_204, cloudflare_trace, apple_captive, youtube.
std::vector<TrafficProbe> attempt_traffic_probes();

// 8000 ms, or with a deadline the time left, kept within 800..8000 ms.
std::chrono::milliseconds probe_round_limit(std::optional<std::int64_t> deadline_ms, std::int64_t now_ms);

// The probes of round 1: those without a passing result yet, in list order.
std::vector<TrafficProbe> probes_not_passed(const std::vector<TrafficProbe>& probes,
                                            const std::vector<ProbeResult>& results);

// One round: every probe as its own task at once; the results in the order they finished. A task
// that ends abnormally gives no result.
asio::awaitable<std::vector<ProbeResult>> run_probe_round(Engine& engine, std::vector<TrafficProbe> probes,
                                                          std::chrono::milliseconds limit);

// Both rounds as far as needed; all results, in the order they finished. `strict` for a
// configuration of the service (youtube must pass too).
asio::awaitable<std::vector<ProbeResult>> run_attempt_probes(Engine& engine, std::optional<std::int64_t> deadline_ms,
                                                             bool strict);

}  // namespace zorv::engine
