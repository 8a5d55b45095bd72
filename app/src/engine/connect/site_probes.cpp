/*
 * Measures, some time after a connect, whether a few public sites open through the tunnel, and
 * keeps the outcome per network and node. The task waits, checks that the same configuration is
 * still connected without split tunnelling, runs the probes together and folds the count into the
 * stored mark. The server lists are refreshed afterwards, also when the probing was skipped.
 */
#include "engine/connect/site_probes.hpp"

#include <algorithm>
#include <limits>

#include "apps/helper_split_apps.hpp"
#include "engine/connect/probe_set.hpp"
#include "engine/connect/traffic_probes.hpp"
#include "engine/engine.hpp"
#include "engine/network_link.hpp"
#include "engine/refresh/server_list_refresh.hpp"

namespace zorv::engine {
namespace {

// The range spans all HTTP status classes, so a 403 or 404 passes too: what counts is that the
// site answered.
constexpr std::uint16_t kAnyStatusMin = 100;
constexpr std::uint16_t kAnyStatusMax = 599;

TrafficProbe any_answer(std::string_view name, std::string_view host) {
  return TrafficProbe{std::string(name), "https://" + std::string(host) + "/", kAnyStatusMin, kAnyStatusMax};
}

bool is_still_connected_to(Engine& engine, const std::string& config_id) {
  // The delay leaves time to switch configurations, and the results would then be marked under the
  // wrong node.
  if (engine.read_connection_status() != ConnectionStatus::kConnected) return false;
  return engine.with_view([&](const ConnectionView& view) { return view.config_id == config_id; });
}

bool is_split_tunnelling(Engine& engine) {
  return engine.with_store(
      [](const store::StoreState& state) { return apps::collect_helper_split_apps(state.data.app_split).has_value(); });
}

asio::awaitable<void> probe_and_mark(std::shared_ptr<Engine> engine, const std::string& node) {
  std::vector<TrafficProbe> probes = site_probes();
  const std::vector<ProbeResult> results = co_await run_probe_set(engine, std::move(probes), kSiteProbeTimeLimit);
  const auto total = static_cast<std::uint32_t>(results.size());
  // Probes that ended in an exception are missing from results, so total can be lower than the
  // number started; with too few the old mark stays.
  if (total < kMinSiteResults) co_return;
  const auto passed = static_cast<std::uint32_t>(std::ranges::count_if(results, &ProbeResult::ok));
  auto profile = detect_network_profile(engine->paths(), engine->vault_key());
  if (!profile) co_return;
  const std::int64_t now = engine->current_time_ms();
  engine->with_store([&](store::StoreState& state) {
    mark_site_result(state.data.site_marks[site_mark_key(profile->id, node)], passed, total, now);
    store::save_store_keeping_changes(state);
  });
}

}  // namespace

std::vector<TrafficProbe> site_probes() {
  return {youtube_probe(), any_answer("whatsapp", "web.whatsapp.com"), any_answer("roblox", "www.roblox.com"),
          any_answer("instagram", "www.instagram.com")};
}

std::string site_mark_key(std::string_view network_profile_id, std::string_view node_name) {
  return std::string(network_profile_id) + "|" + std::string(node_name);
}

void mark_site_result(SiteMark& mark, std::uint32_t passed, std::uint32_t total, std::int64_t now_ms) {
  // Half is enough: 2 of 4 passes (4 >= 4), 1 of 3 doesn't (2 < 3). Doubling in 64 bits avoids
  // both rounding and overflow.
  if (2ull * passed >= total) {
    mark = SiteMark{.opened_at = now_ms, .poor_at = std::nullopt, .poor_times = 0};
    return;
  }
  // This needs the previous poor time, so it has to come before poor_at is overwritten below.
  const bool is_repeat = mark.poor_at && now_ms - *mark.poor_at >= kPoorRepeatGapMs;
  if (!is_repeat) {
    mark.poor_times = 1;
  } else if (mark.poor_times < std::numeric_limits<std::uint32_t>::max()) {
    ++mark.poor_times;
  }
  mark.poor_at = now_ms;
  mark.opened_at.reset();
}

asio::awaitable<void> run_network_profile_task(std::shared_ptr<Engine> engine, std::string config_id,
                                               std::string node) {
  // The coroutine suspends here, so it owns config_id and node by value; probe_and_mark can borrow
  // node because it is awaited within this frame.
  co_await engine->clock().sleep_for(kSiteProbeDelay);
  if (is_still_connected_to(*engine, config_id) && !is_split_tunnelling(*engine)) {
    co_await probe_and_mark(engine, node);
  }
  co_await refresh_server_lists(*engine, false);
}

}  // namespace zorv::engine
