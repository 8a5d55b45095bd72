/*
 * Turns one daemon status into changes to the engine. A running tunnel has its traffic recorded
 * and shown and its counter checked, which can lead to probes and then to a switch; a dead one has
 * its session ended and its view failed under the connect lock. Shared state is reached through
 * short with_ calls, none of which spans a co_await. A switch or reconnect is spawned, not
 * awaited, so the tick does not wait for it.
 */
#include "engine/monitor/tunnel_watch.hpp"

#include <algorithm>

#include "engine/connect/probe_set.hpp"
#include "engine/connect/session_endings.hpp"
#include "engine/connect/traffic_accounting.hpp"
#include "engine/connect/traffic_probes.hpp"
#include "engine/connection_code.hpp"
#include "engine/engine.hpp"
#include "engine/monitor/auto_reconnect.hpp"
#include "engine/monitor/traffic_check.hpp"

namespace zorv::engine {
namespace {

constexpr std::chrono::seconds kMonitorProbeTimeLimit{5};
// The monitor probes with the first two of the base probes: google_204 and cloudflare_trace.
constexpr std::size_t kMonitorProbeCount = 2;

std::vector<TrafficProbe> monitor_probes() {
  std::vector<TrafficProbe> probes = base_traffic_probes();
  // Relies on the order of the base list. If that list held fewer than two probes, resize would
  // append default-built ones.
  probes.resize(kMonitorProbeCount);
  return probes;
}

void copy_counters_to_view(Engine& engine, const helper_protocol::HelperStatus& status) {
  // The counters are optional, so one that the status lacks also clears the value shown before.
  engine.with_view([&status](ConnectionView& view) {
    view.rx_bytes = status.rx_bytes;
    view.tx_bytes = status.tx_bytes;
  });
}

// Asks the gate; an admitted switch turns the view to connecting and starts the switch task.
void ask_for_switch(Engine& engine, std::int64_t check_started_ms) {
  // Read before the gate is asked, so a view without a configuration does not use up one of the
  // admitted switches.
  std::optional<std::string> config_id = engine.with_view([](const ConnectionView& view) { return view.config_id; });
  if (!config_id) return;
  const bool admitted = engine.with_traffic_check(
      [check_started_ms](TrafficCheck& check) { return admit_switch(check, check_started_ms); });
  if (!admitted) return;
  // Set before the task is spawned: from here on handle_dead_tunnel, which acts only on a
  // connected view, keeps out of the way.
  engine.with_view([](ConnectionView& view) { view.status = ConnectionStatus::kConnecting; });
  engine.spawn_with_self([dead = std::move(*config_id)](std::shared_ptr<Engine> self) mutable {
    return switch_on_no_traffic(std::move(self), std::move(dead));
  });
}

}  // namespace

asio::awaitable<void> watch_running_tunnel(Engine& engine, const helper_protocol::HelperStatus& status,
                                           bool save_store) {
  // Comes before the save so that a save on this tick can include the new counts.
  record_session_traffic(engine, status);
  if (save_store) {
    engine.with_store([](store::StoreState& state) { store::save_store_keeping_changes(state); });
  }
  copy_counters_to_view(engine, status);
  co_await check_tunnel_traffic(engine, status);
}

asio::awaitable<void> check_tunnel_traffic(Engine& engine, const helper_protocol::HelperStatus& status) {
  // An absent connect time becomes 0, which meets the 45 s rule at once.
  const std::int64_t connected_at =
      engine.with_view([](const ConnectionView& view) { return view.connected_at.value_or(0); });
  // Read once for both the check and the gate, so switch times count from the start of the check
  // and not from the end of probes that may take 5 s.
  const std::int64_t now = engine.current_time_ms();
  const std::optional<std::uint64_t> total = traffic_byte_total(status);
  if (!total) co_return;
  const CheckStep step = engine.with_traffic_check(
      [&](TrafficCheck& check) { return begin_traffic_check(check, now, connected_at, *total); });
  if (step != CheckStep::kProbe) co_return;

  // The probes need a shared owner of the engine. If it is already being destroyed, the check ends
  // here and no round is counted.
  std::shared_ptr<Engine> self = engine.self_handle().lock();
  if (!self) co_return;
  std::vector<TrafficProbe> probes = monitor_probes();
  const std::vector<ProbeResult> results =
      co_await run_probe_set(std::move(self), std::move(probes), kMonitorProbeTimeLimit);
  // One passing probe is enough for the round; an empty result list counts as a failed one.
  const bool passed = std::ranges::any_of(results, &ProbeResult::ok);
  const bool wants_switch =
      engine.with_traffic_check([passed](TrafficCheck& check) { return finish_traffic_check(check, passed); });
  if (wants_switch) ask_for_switch(engine, now);
}

asio::awaitable<void> handle_dead_tunnel(Engine& engine, const helper_protocol::HelperStatus& status,
                                         std::uint64_t generation_at_tick_start) {
  // Placed before the lock and both early returns, so it runs even when the tunnel's end is then
  // left to a connect that came first.
  record_session_traffic(engine, status);
  // The guard lives to the end of the function, so whoever needs this lock cannot get in between
  // the checks below and the failing of the view.
  AsyncMutex::Guard guard = co_await engine.connect_lock().lock();
  // A disconnect or a connect that held the lock first has decided already; a connect that
  // succeeded shows "connected" again, but for a new tunnel that this status does not describe.
  if (engine.read_connection_status() != ConnectionStatus::kConnected) co_return;
  if (engine.connect_generation() != generation_at_tick_start) co_return;
  end_active_session(engine, attempts::DisconnectReason::kTunnelDied, attempts::FailureReason::kTunnelDied);
  engine.set_connection_failed_owned(received_code_or(status.error_code, ConnectionCode::kTunnelDied),
                                     status.error.value_or(std::string(kTunnelStoppedMessage)));
  if (!engine.with_store([](const store::StoreState& state) { return reconnects_selection(state.data); })) co_return;
  const std::uint64_t generation = engine.reconnect_generation();
  engine.spawn_with_self(
      [generation](std::shared_ptr<Engine> self) { return run_auto_reconnect(std::move(self), generation); });
}

}  // namespace zorv::engine
