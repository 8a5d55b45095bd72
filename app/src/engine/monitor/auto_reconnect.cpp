/*
 * Brings a lost connection back in two ways. run_auto_reconnect retries the stored selection after
 * growing delays, and switch_on_no_traffic moves to another configuration of the same location
 * while it holds the connect lock. Both compare a generation number after they were suspended, to
 * notice that a disconnect or another connect has overtaken them. The times of automatic connects
 * are kept on the engine, so separate reconnect runs share one limit.
 */
#include "engine/monitor/auto_reconnect.hpp"

#include <algorithm>

#include "engine/connect/connect_optimal.hpp"
#include "engine/connect/connect_selection.hpp"
#include "engine/connect/session_endings.hpp"
#include "engine/connect/traffic_accounting.hpp"
#include "engine/connection_code.hpp"
#include "engine/engine.hpp"
#include "engine/ranking/location_list.hpp"
#include "engine/selection_policy_refresh.hpp"
#include "store/stored_records.hpp"

namespace zorv::engine {
namespace {

// What the switch needs of the store about the configuration that stopped passing traffic.
struct DeadConfig {
  // Stays false when the record is gone or has no list id.
  bool is_from_own_list = false;
  std::optional<std::string> location_key;
  // The selection at look-up time, compared later so that a choice made during the switch is not
  // overwritten.
  store::Selection selection;
};

// Copies its findings out of the store, so the result stays usable across the suspensions that
// follow in switch_on_no_traffic.
DeadConfig look_up_dead_config(Engine& engine, const std::string& dead) {
  const std::optional<selection::SelectionPolicy> policy = load_selection_policy(engine);
  const LocationContext context = engine.location_context();
  return engine.with_store([&](const store::StoreState& state) {
    DeadConfig found;
    found.selection = state.data.selection;
    const auto& records = state.data.records;
    if (auto record = std::ranges::find(records, dead, &ConfigRecord::config_id); record != records.end()) {
      found.is_from_own_list = record->server_list_id && has_flagged_entry(record->server_list_id, state.data);
    }
    for (const LocationEntry& entry : build_location_list(state.data, policy, context)) {
      if (std::ranges::find(entry.config_ids, dead) != entry.config_ids.end()) {
        found.location_key = entry.key;
        break;
      }
    }
    return found;
  });
}

asio::awaitable<void> stop_dead_tunnel(Engine& engine) {
  helper_protocol::HelperRequest request = helper_protocol::HelperRequest::stop();
  const HelperCallResult reply = co_await engine.call_helper(std::move(request));
  // The stop reply may carry the tunnel's last counters. They are recorded here, before the caller
  // ends the session; a failed call is passed over and the switch goes on.
  if (reply && reply->status) record_session_traffic(engine, *reply->status);
}

}  // namespace

bool reconnects_selection(const store::StoreData& data) {
  if (data.selection.mode != store::SelectionMode::kImported) return true;
  const ConfigRecord* record = store::find_record(data.records, data.selection.id);
  // A record of another origin passes without a list id, while a user-imported one needs it.
  return record != nullptr && (record->origin != RecordOrigin::kUserImported || record->server_list_id.has_value());
}

bool take_reconnect_slot(std::vector<std::int64_t>& reconnect_times, std::int64_t now_ms) {
  // With now at 1000000, a connect at 700000 is exactly 300000 ms old and drops out; one at 700001
  // still counts.
  std::erase_if(reconnect_times, [now_ms](std::int64_t t) { return now_ms - t >= kReconnectWindowMs; });
  if (reconnect_times.size() >= kMaxReconnectsInWindow) return false;
  reconnect_times.push_back(now_ms);
  return true;
}

asio::awaitable<void> run_auto_reconnect(std::shared_ptr<Engine> engine, std::uint64_t generation) {
  for (const std::chrono::seconds delay : kReconnectDelays) {
    co_await engine->clock().sleep_for(delay);
    // The world may have changed during the sleep, so each condition is checked afresh in every
    // round.
    if (engine->reconnect_generation() != generation) co_return;
    if (engine->read_connection_status() != ConnectionStatus::kFailed) co_return;
    if (!engine->with_store([](const store::StoreState& state) { return reconnects_selection(state.data); })) co_return;
    const std::int64_t now = engine->current_time_ms();
    // The slot is taken last, so a round that ends on an earlier check uses none. It is spent
    // before the connect and stays spent if that fails.
    if (!engine->with_reconnect_times([now](auto& times) { return take_reconnect_slot(times, now); })) co_return;
    co_await connect_selection(*engine, ConnectTrigger::kAutoReconnect, false);
    if (engine->read_connection_status() == ConnectionStatus::kConnected) co_return;
  }
}

asio::awaitable<void> switch_on_no_traffic(std::shared_ptr<Engine> engine, std::string dead_config_id) {
  // The guard lives until the coroutine ends, so the lock is held across every suspension below.
  AsyncMutex::Guard guard = co_await engine->connect_lock().lock();
  // A disconnect or a connect that held the lock first has changed the view.
  if (engine->read_connection_status() != ConnectionStatus::kConnecting) co_return;
  const DeadConfig dead = look_up_dead_config(*engine, dead_config_id);
  // Read before the stop, the one suspension between here and the comparison below.
  const std::uint64_t generation = engine->connect_generation();
  co_await stop_dead_tunnel(*engine);
  // A disconnect pressed during the stop waits for this lock: raising the generation below would
  // undo its cancel, so the switch leaves the session and the view to it.
  if (engine->connect_generation() != generation) co_return;
  end_active_session(*engine, attempts::DisconnectReason::kNoTraffic, attempts::FailureReason::kNoTraffic);
  // There is nowhere to switch to without a location, or when the configuration is not from an own
  // list. The tunnel is already stopped and its session ended, so the view just turns to failed.
  if (!dead.location_key || !dead.is_from_own_list) {
    engine->set_connection_failed(ConnectionCode::kNoTraffic, kNoTrafficSwitchMessage);
    co_return;
  }
  // The walk gets a newly raised generation as its own, and the dead configuration is excluded so
  // that it is not picked again.
  OptimalWalk walk{.location_key = *dead.location_key,
                   .excluded_config_ids = {dead_config_id},
                   .trigger = ConnectTrigger::kAutoReconnect,
                   .generation = engine->raise_connect_generation()};
  const std::optional<OptimalSuccess> success = co_await run_optimal_walk(*engine, std::move(walk));
  if (!success) co_return;
  // The location stays chosen rather than the one configuration, unless the user chose meanwhile.
  replace_selection_if_unchanged(*engine, dead.selection, store::Selection::location(*dead.location_key), true);
  start_network_profile_task(*engine, *success);
}

}  // namespace zorv::engine
