/*
 * Sends small HTTPS requests through the tunnel and decides from their results whether it carries
 * traffic. The probe lists give name, address and accepted status range; probe_url turns one
 * request into a ProbeResult, with failures folded into a few outcome words. judge_traffic_probes
 * then looks at the collected results by name, so probe names must match those in
 * split::kTunnelProbeTargets.
 */
#include "engine/connect/traffic_probes.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/engine.hpp"
#include "split/probe_hosts.hpp"

namespace zorv::engine {
namespace {

constexpr std::string_view kYoutubeName = "youtube";
constexpr std::string_view kYoutubeHost = "www.youtube.com";
constexpr std::string_view kYoutubePath = "/generate_204";
constexpr std::uint16_t kYoutubeStatus = 204;

std::string https_url(std::string_view host, std::string_view path) {
  return "https://" + std::string(host) + std::string(path);
}

std::string_view failure_outcome(api::TransferFailureKind kind) {
  // There is no default label, so a compiler that checks enum switches can point out a new kind;
  // the return after the switch covers values outside the list.
  switch (kind) {
    case api::TransferFailureKind::kConnectTimeout:
    case api::TransferFailureKind::kTimeout:
      return kOutcomeTimeout;
    case api::TransferFailureKind::kNoConnection:
      return kOutcomeConnect;
    case api::TransferFailureKind::kSendFailed:
    case api::TransferFailureKind::kUnusable:
      return kOutcomeRequest;
  }
  return kOutcomeRequest;
}

// The limit is inclusive: 15000 ms passes and 15001 does not. A negative time, possible when the
// wall clock is set back, passes too.
bool passed_in_time(const ProbeResult& result, std::string_view name) {
  return result.target == name && result.ok && result.ms <= kProbePassLimitMs;
}

bool any_passed(std::span<const ProbeResult> results, std::string_view name) {
  return std::ranges::any_of(results, [name](const ProbeResult& r) { return passed_in_time(r, name); });
}

}  // namespace

std::vector<TrafficProbe> base_traffic_probes() {
  std::vector<TrafficProbe> probes;
  for (const split::TunnelProbeTarget& target : split::kTunnelProbeTargets) {
    probes.push_back(TrafficProbe{std::string(target.name), https_url(target.host, target.path),
                                  static_cast<std::uint16_t>(target.min_status),
                                  static_cast<std::uint16_t>(target.max_status)});
  }
  return probes;
}

TrafficProbe youtube_probe() {
  return TrafficProbe{std::string(kYoutubeName), https_url(kYoutubeHost, kYoutubePath), kYoutubeStatus, kYoutubeStatus};
}

asio::awaitable<ProbeResult> probe_url(api::HttpClient& probe_client, const Clock& clock, TrafficProbe probe,
                                       std::chrono::milliseconds time_limit) {
  // Readings below zero are clamped to 0 here and at the end, so both ends of the difference are
  // treated alike.
  const std::int64_t started_ms = std::max<std::int64_t>(clock.now_ms(), 0);
  api::HttpRequest request;
  // Only the address is moved out; the name and the status range are still needed once the reply
  // is in.
  request.url = std::move(probe.url);
  request.timeout = time_limit;
  request.head_only = true;
  // A captive portal answers with a redirect: it must stay the probe's status.
  request.redirects = api::RedirectPolicy::kNever;
  const api::HttpOutcome outcome = co_await probe_client.send(std::move(request));

  ProbeResult result;
  result.target = std::move(probe.name);
  if (outcome) {
    // The status is recorded even when it is out of range, so a portal page gives "200" with ok
    // false.
    result.outcome = std::to_string(outcome->status);
    result.ok = probe.min_status <= outcome->status && outcome->status <= probe.max_status;
  } else {
    result.outcome = std::string(failure_outcome(outcome.error().kind));
  }
  result.ms = std::max<std::int64_t>(clock.now_ms(), 0) - started_ms;
  co_return result;
}

asio::awaitable<ProbeResult> probe_attempt_traffic_task(std::shared_ptr<Engine> engine, TrafficProbe probe,
                                                        std::chrono::milliseconds time_limit) {
  // probe_url holds only references to the client and the clock. Awaiting it here keeps this
  // coroutine's engine pointer alive until the probe ends; handing back its awaitable directly
  // would not.
  co_return co_await probe_url(engine->probe_client(), engine->clock(), std::move(probe), time_limit);
}

bool judge_traffic_probes(std::span<const ProbeResult> results, bool strict) {
  if (results.empty()) return false;
  // Counts base names, not results: google_204 passing in two rounds is still one, while a failure
  // in one round is outweighed by a pass in another.
  const auto base_passed = std::ranges::count_if(
      split::kTunnelProbeTargets, [results](const auto& target) { return any_passed(results, target.name); });
  const bool base = base_passed >= 2;
  // youtube is looked at only after the base holds, so it can turn a strict verdict down but
  // cannot replace a missing base name.
  if (strict && base) return any_passed(results, kYoutubeName);
  return base;
}

}  // namespace zorv::engine
