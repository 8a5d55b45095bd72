/*
 * Drives the engine's periodic work. run_startup_monitor first aligns with the daemon, then enters
 * a loop that sleeps and runs monitor_tick with a rising number. A tick asks the daemon for its
 * status, looks after the tunnel if the view was connected when the tick began, then carries out
 * the duties of its number. Catalogue sync and telemetry are awaited and so delay the next tick,
 * while the policy and background refreshes are spawned as separate tasks.
 */
#include "engine/monitor/loop.hpp"

#include "engine/account/support_requests.hpp"
#include "engine/account_token.hpp"
#include "engine/connect/helper_state_sync.hpp"
#include "engine/engine.hpp"
#include "engine/monitor/schedule.hpp"
#include "engine/monitor/tunnel_watch.hpp"
#include "engine/network_link.hpp"
#include "engine/refresh/backgrounds_refresh.hpp"
#include "engine/refresh/catalog_sync.hpp"
#include "engine/refresh/routes_refresh.hpp"
#include "engine/refresh/server_list_refresh.hpp"
#include "engine/reports/attempt_uploads.hpp"
#include "engine/reports/session_results_flush.hpp"
#include "engine/selection_policy_refresh.hpp"
#include "store/tokens.hpp"

namespace zorv::engine {
namespace {

// The daemon's answer decides whether it is available; a status record brings its version.
std::optional<helper_protocol::HelperStatus> note_helper_reply(Engine& engine, const HelperCallResult& reply) {
  engine.set_helper_available(reply.ok());
  // A reply without a status still marks the daemon as available, but gives the tunnel watch
  // nothing to judge by.
  if (!reply || !reply->status) return std::nullopt;
  engine.set_helper_protocol_version(reply->status->protocol_version);
  return reply->status;
}

asio::awaitable<void> watch_connected_tunnel(Engine& engine, const std::optional<helper_protocol::HelperStatus>& status,
                                             const TickDuties& duties, std::uint64_t generation_at_start) {
  // An unreachable daemon says nothing about the tunnel: the next tick asks again.
  if (!status) co_return;
  // The view said connected, so any state but running is treated as a dead tunnel.
  if (status->state == helper_protocol::HelperState::kRunning) {
    co_await watch_running_tunnel(engine, *status, duties.save_store);
  } else {
    // The handler gets the generation from the start of the tick, so it can tell whether a newer
    // connect has begun since.
    co_await handle_dead_tunnel(engine, *status, generation_at_start);
  }
}

}  // namespace

bool is_catalog_stale(Engine& engine) {
  const std::int64_t now = engine.current_time_ms();
  return engine.with_store([now](const store::StoreState& state) {
    const std::optional<std::int64_t>& synced = state.data.catalog_synced_at;
    // An age of 1800000 ms is still fresh and 1800001 is stale. A sync time a little ahead of now
    // gives a negative age and counts as fresh.
    std::int64_t age = 0;
    // A stored time so far off that the difference overflows is no recent sync.
    return !synced || __builtin_sub_overflow(now, *synced, &age) || age >= kCatalogStaleAfterMs;
  });
}

asio::awaitable<void> refresh_selection_policy(std::shared_ptr<Engine> engine) {
  co_await refresh_policy_document(*engine);
  auto profile = detect_network_profile(engine->paths(), engine->vault_key());
  // Without a network profile there is no network type to ask a hint for; the policy document has
  // been handled by then.
  if (!profile) co_return;
  co_await refresh_selection_hint(*engine, profile->network_type);
}

asio::awaitable<void> refresh_background_data(std::shared_ptr<Engine> engine) {
  co_await refresh_support_messages(*engine, false);
  co_await refresh_backgrounds(*engine, false);
  co_await refresh_server_lists(*engine, false);
  // The token is read after the three refreshes above have finished, not at the start, so the
  // routes request uses what is stored by then. It may be empty.
  std::optional<std::string> token = engine->with_store([&engine](const store::StoreState& state) {
    return store::open_token(state.data, engine->vault_key(), kDeviceTokenName);
  });
  co_await refresh_routes(*engine, std::move(token), false);
}

asio::awaitable<void> monitor_tick(Engine& engine, std::uint64_t tick) {
  // The generation before the status: a connect raises it before it touches the view, so the
  // generation read first is never newer than the connection the status belongs to.
  const std::uint64_t generation_at_start = engine.connect_generation();
  const ConnectionStatus status_at_start = engine.read_connection_status();
  helper_protocol::HelperRequest request = helper_protocol::HelperRequest::status();
  const HelperCallResult reply = co_await engine.call_helper(std::move(request));
  const std::optional<helper_protocol::HelperStatus> status = note_helper_reply(engine, reply);

  // The staleness check runs on tick 1 alone, as the && skips it on later ticks.
  const TickDuties duties = tick_duties(tick, tick == 1 && is_catalog_stale(engine));
  // Uses the status from before the daemon was asked. A tunnel that came up during the call must
  // not be judged by an answer that may be older than it.
  if (status_at_start == ConnectionStatus::kConnected) {
    co_await watch_connected_tunnel(engine, status, duties, generation_at_start);
  }
  if (duties.catalog_sync) (void)co_await run_catalog_sync(engine);
  if (duties.telemetry) {
    co_await flush_session_results(engine);
    co_await upload_attempts(engine);
  }
  if (duties.policy_refresh) engine.spawn_with_self(refresh_selection_policy);
  if (duties.background_refresh) engine.spawn_with_self(refresh_background_data);
}

asio::awaitable<void> run_monitor_loop(std::shared_ptr<Engine> engine) {
  for (std::uint64_t tick = 1;; ++tick) {
    // The pause starts when the previous tick is done: if a tick takes 2 s, the next begins 5 s
    // after that one began.
    co_await engine->clock().sleep_for(kTickInterval);
    co_await monitor_tick(*engine, tick);
  }
}

asio::awaitable<void> run_startup_monitor(std::shared_ptr<Engine> engine) {
  // Must finish before the first tick, which relies on the view to decide whether there is a
  // tunnel to watch.
  co_await sync_helper_state(*engine);
  co_await run_monitor_loop(std::move(engine));
}

}  // namespace zorv::engine
