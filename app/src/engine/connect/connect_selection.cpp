/*
 * Turns the stored selection into a tunnel, one connect at a time under the connect lock.
 * connect_selection resets the view, checks the link, lets check_helper question the daemon and
 * close the running session, then hands over to a location walk, a ranked walk or a single
 * attempt. These report through the view and return nothing, so the final step reads the view to
 * learn whether a left-over tunnel has to be stopped. The generation raised at the start goes
 * along to every step, and a step that finds it changed stops acting.
 */
#include "engine/connect/connect_selection.hpp"

#include <algorithm>
#include <utility>

#include "apps/helper_split_apps.hpp"
#include "engine/connect/connect_location.hpp"
#include "engine/connect/connect_optimal.hpp"
#include "engine/connect/connection_attempt.hpp"
#include "engine/connect/session_endings.hpp"
#include "engine/connect/traffic_accounting.hpp"
#include "engine/connection_code.hpp"
#include "engine/engine.hpp"
#include "engine/network_link.hpp"
#include "engine/ranking/location_views.hpp"
#include "engine/selection_policy_refresh.hpp"
#include "store/stored_records.hpp"

namespace zorv::engine {
namespace {

using attempts::DisconnectReason;
using helper_protocol::HelperRequest;
using helper_protocol::HelperState;

// A daemon below this version is refused only while there are split apps to send; without them the
// connect goes on with it.
constexpr std::uint32_t kSplitProtocolVersion = 2;

// A disconnect raises the generation before it waits for the lock: whatever the daemon answered
// meanwhile, the connect has no further effect (no failure shown, no session ended, no start).
bool is_superseded(Engine& engine, std::uint64_t generation) { return engine.connect_generation() != generation; }

// Asks the daemon; false (with the view failed, unless superseded) when the connect cannot go on.
asio::awaitable<bool> check_helper(Engine& engine, std::uint64_t generation) {
  const HelperCallResult reply = co_await engine.call_helper(HelperRequest::status());
  // Availability and version are facts about the daemon, not about this connect, so they are
  // recorded even when the connect turns out to be superseded.
  engine.set_helper_available(reply.ok());
  if (reply && reply->status) engine.set_helper_protocol_version(reply->status->protocol_version);
  if (is_superseded(engine, generation)) co_return false;
  if (!reply) {
    engine.set_connection_failed_owned(reply.error().code.text(), reply.error().detail);
    co_return false;
  }
  const std::optional<helper_protocol::HelperStatus>& status = reply->status;
  // A good reply without a status clears the known version instead of leaving an old one standing.
  // The connect still goes on, as the version check below needs a status.
  if (!status) engine.set_helper_protocol_version(std::nullopt);
  if (status && status->protocol_version < kSplitProtocolVersion) {
    const bool splits = engine.with_store([](const store::StoreState& state) {
      return apps::collect_helper_split_apps(state.data.app_split).has_value();
    });
    if (splits) {
      engine.set_connection_failed(ConnectionCode::kHelperOutdated, kHelperOutdatedMessage);
      co_return false;
    }
  }
  // The running session's books close here; its tunnel runs on until the daemon replaces it.
  if (status) record_session_traffic(engine, *status);
  // Comes after the traffic is recorded, so the last counters are booked while the session is
  // still the active one. It is reached only when the connect may go on; the early returns above
  // leave the session stored.
  end_active_session(engine, DisconnectReason::kVpnReplaced, std::nullopt);
  co_return true;
}

// A failed connect leaves no tunnel running. A tunnel of the stored session that is stopped here
// ends that session too, or it would be reported days later as still running.
asio::awaitable<void> stop_left_tunnel(Engine& engine, std::uint64_t generation, DisconnectReason reason) {
  const HelperCallResult status = co_await engine.call_helper(HelperRequest::status());
  // A stop is sent only to a tunnel that the daemon reports as running; with no answer or any
  // other state there is nothing to do.
  if (!status || !status->status || status->status->state != HelperState::kRunning) co_return;
  // Checked after each daemon call, because a disconnect may have raised the generation during the
  // wait and then owns the tunnel and its session.
  if (is_superseded(engine, generation)) co_return;
  // Taken from the reply that showed the tunnel running, before the stop, so that it names the
  // tunnel being stopped.
  const std::optional<std::string> running_session = status->status->session;
  const HelperCallResult stopped = co_await engine.call_helper(HelperRequest::stop());
  if (!stopped || is_superseded(engine, generation)) co_return;
  if (stopped->status) record_session_traffic(engine, *stopped->status);
  // The daemon's session is compared with the stored attempt id. When they differ, the stopped
  // tunnel was not the stored session's, and that session is left as it is.
  const bool stored_session = running_session && engine.with_store([&](const store::StoreState& state) {
    return state.data.active_session && state.data.active_session->attempt_id == *running_session;
  });
  if (stored_session) end_active_session(engine, reason, std::nullopt);
}

asio::awaitable<void> connect_location_selection(Engine& engine, const std::string& id, ConnectTrigger trigger,
                                                 std::uint64_t generation, bool retry) {
  // Policy and context are read before with_store is entered, so neither call is made while the
  // store is held.
  const std::optional<selection::SelectionPolicy> policy = load_selection_policy(engine);
  const LocationContext context = engine.location_context();
  // The lookup and the fallback to automatic share one with_store call, so the selection cleared
  // is the one held when the location was not found. This connect still fails; the next one uses
  // the automatic selection.
  const std::optional<LocationMatch> match = engine.with_store([&](store::StoreState& state) {
    const std::vector<LocationEntry> entries = build_location_list(state.data, policy, context);
    std::optional<LocationMatch> found =
        collect_matching_locations(resolve_location_key(state.data, entries, id), entries);
    // Written with the next save of any kind.
    if (!found) state.data.selection = store::Selection::automatic();
    return found;
  });
  if (!match) {
    engine.set_connection_failed(ConnectionCode::kNoConfigForLocation, "location is gone");
  } else if (match->from_server_list) {
    OptimalWalk walk{match->key, {}, trigger, generation};
    co_await connect_optimal(engine, std::move(walk));
  } else {
    // The retry flag matters only on this branch: the ranked walk above has no field for it.
    LocationWalk walk{match->key, match->location_ids, trigger, generation, retry};
    co_await connect_location(engine, std::move(walk));
  }
}

// Three ways out: a missing record fails and resets the selection, a record from a service list
// leads to the ranked walk over its whole location, and any other record gets one attempt of its
// own. So a selected service configuration may end up replaced by another of the same location.
asio::awaitable<void> connect_imported_selection(Engine& engine, const std::string& id, ConnectTrigger trigger,
                                                 std::uint64_t generation) {
  const std::optional<selection::SelectionPolicy> policy = load_selection_policy(engine);
  const LocationContext context = engine.location_context();
  // Tells apart the two meanings of an empty key: the record is gone, or it is there but has no
  // location to walk.
  bool stored = false;
  const std::optional<std::string> key = engine.with_store([&](store::StoreState& state) {
    const ConfigRecord* record = store::find_record(std::as_const(state.data.records), id);
    stored = record != nullptr;
    if (!stored) {
      state.data.selection = store::Selection::automatic();
      return std::optional<std::string>{};
    }
    if (!has_flagged_entry(record->server_list_id, state.data)) return std::optional<std::string>{};
    return resolve_location_key(state.data, build_location_list(state.data, policy, context), id);
  });
  if (!stored) {
    engine.set_connection_failed(ConnectionCode::kImportedConfigMissing, "selected key is gone");
  } else if (key) {
    OptimalWalk walk{*key, {}, trigger, generation};
    co_await connect_optimal(engine, std::move(walk));
  } else {
    // The first and only attempt, with index 0 and no deadline, since no further candidate waits
    // behind it.
    AttemptRequest request{id, trigger, generation, 0, std::nullopt};
    const AttemptOutcome outcome = co_await run_connection_attempt(engine, std::move(request));
    // There is no walk here to report the outcome, so a failed and a fatal attempt are both
    // written to the view at this point.
    if (outcome.kind != AttemptOutcome::Kind::kDone) {
      engine.set_connection_failed_owned(outcome.code, outcome.message);
    }
  }
}

}  // namespace

bool has_flagged_entry(const std::optional<std::string>& list_id, const store::StoreData& data) {
  if (!list_id) return false;
  return store::is_service_list(data.server_lists, *list_id);
}

asio::awaitable<void> connect_selection(Engine& engine, ConnectTrigger trigger, bool retry_selected_location) {
  // The guard lives until the coroutine ends, so the clean-up at the bottom is still covered by
  // the lock.
  AsyncMutex::Guard guard = co_await engine.connect_lock().lock();
  const std::uint64_t generation = engine.raise_connect_generation();
  engine.clear_prompt();
  // The whole view is replaced, so no error or configuration id of an earlier connection remains
  // beside the connecting status.
  engine.with_view([](ConnectionView& view) {
    view = ConnectionView{};
    view.status = ConnectionStatus::kConnecting;
  });

  const bool online = read_link_state(engine.paths());
  // Without a link the daemon check is skipped, and with it the closing of the old session. That
  // is left to stop_left_tunnel, which gives the network change as the reason.
  if (!online) {
    engine.set_connection_failed(ConnectionCode::kNoInternet, kNoInternetMessage);
  } else if (co_await check_helper(engine, generation)) {
    // A copy, so the walks below can suspend without holding the store and keep to the selection
    // as it was at this moment.
    const store::Selection selection =
        engine.with_store([](const store::StoreState& state) { return state.data.selection; });
    switch (selection.mode) {
      case store::SelectionMode::kAuto: {
        LocationWalk walk{std::nullopt, std::nullopt, trigger, generation, retry_selected_location};
        co_await connect_location(engine, std::move(walk));
        break;
      }
      case store::SelectionMode::kLocation:
        co_await connect_location_selection(engine, selection.id, trigger, generation, retry_selected_location);
        break;
      case store::SelectionMode::kImported:
        co_await connect_imported_selection(engine, selection.id, trigger, generation);
        break;
    }
  }

  // The status alone is not enough: after a newer generation a failure in the view is not this
  // connect's to clean up.
  if (engine.read_connection_status() == ConnectionStatus::kFailed && engine.connect_generation() == generation) {
    co_await stop_left_tunnel(engine, generation,
                              online ? DisconnectReason::kVpnReplaced : DisconnectReason::kNetworkChanged);
  }
}

}  // namespace zorv::engine
