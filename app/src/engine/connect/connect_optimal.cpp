/*
 * Connects to a ranked configuration of one location key, or of every location, by alternating a
 * ranking with a single attempt. run_optimal_walk is that loop, and it ends on a success, a fatal
 * outcome, a lack of candidates or a spent budget. connect_optimal wraps it and, on success only,
 * moves the selection to the connected configuration and spawns the site probes. The connect
 * generation decides who may write to the view: once it differs from the walk's own, the walk
 * returns without reporting a failure. Failed ids collect in a set local to one walk, so a later
 * walk starts without them.
 */
#include "engine/connect/connect_optimal.hpp"

#include <algorithm>
#include <unordered_set>

#include "engine/connect/connection_attempt.hpp"
#include "engine/connect/optimal_try_order.hpp"
#include "engine/connect/site_probes.hpp"
#include "engine/connection_code.hpp"
#include "engine/engine.hpp"
#include "engine/refresh/server_list_refresh.hpp"

namespace zorv::engine {
namespace {

bool is_access_denied(Engine& engine) {
  return engine.with_store([](const store::StoreState& state) { return state.data.managed_access_denied; });
}

// Done also covers a disconnect or a newer connect that took over after the start reply.
bool is_connected_to(Engine& engine, std::uint64_t generation, const std::string& config_id) {
  if (engine.connect_generation() != generation) return false;
  return engine.with_view([&](const ConnectionView& view) {
    return view.status == ConnectionStatus::kConnected && view.config_id == config_id;
  });
}

// A node can hold several configurations, so the id is searched in each candidate's list, and the
// first candidate in rank order that has it gives the name.
std::string node_of(const std::vector<selection::SelectionCandidate>& ranked, const std::string& config_id) {
  auto found = std::ranges::find_if(
      ranked, [&](const auto& c) { return std::ranges::find(c.config_ids, config_id) != c.config_ids.end(); });
  return found == ranked.end() ? std::string{} : found->name;
}

void fail_walk(Engine& engine, std::uint64_t generation, std::optional<WalkFailure> last) {
  // A disconnect or a newer connect owns the view now.
  if (engine.connect_generation() != generation) return;
  // The most recent failure is shown with its own code. Without one no attempt failed, so the
  // general message about the location is all there is to tell.
  if (last) {
    engine.set_connection_failed_owned(last->code, std::move(last->message));
  } else {
    engine.set_connection_failed(ConnectionCode::kNoConfigForLocation, kLocationUnavailableMessage);
  }
}

}  // namespace

asio::awaitable<std::optional<OptimalSuccess>> run_optimal_walk(Engine& engine, OptimalWalk walk) {
  // Set once for the whole walk, so time spent on ranking and on the list refresh counts against
  // the 30 s as well as the attempts.
  const std::int64_t deadline = engine.current_time_ms() + kOptimalWalkBudgetMs;
  std::unordered_set<std::string> excluded(walk.excluded_config_ids.begin(), walk.excluded_config_ids.end());
  const std::optional<std::string> key =
      walk.location_key.empty() ? std::nullopt : std::optional<std::string>(walk.location_key);
  std::uint32_t attempts = 0;
  bool refreshed = false;
  std::optional<WalkFailure> last_failure;
  while (true) {
    // Checked again on every pass, because each co_await below is a point where a disconnect or a
    // newer connect can take over.
    if (engine.connect_generation() != walk.generation) co_return std::nullopt;
    // Read from the store on each pass, so a denial recorded during an attempt or a refresh stops
    // the walk before another start.
    if (is_access_denied(engine)) {
      engine.set_connection_failed(ConnectionCode::kNoActiveSubscription, kNoSubscriptionMessage);
      co_return std::nullopt;
    }
    // A fresh copy for each pass: the ranking call is given it by move, and later passes still
    // need the key.
    std::optional<std::string> rank_key = key;
    const std::vector<selection::SelectionCandidate> ranked = co_await engine.rank_optimal_nodes(std::move(rank_key));
    if (ranked.empty()) {
      // The flag allows one refresh per walk; without it, lists that yield no node would keep the
      // loop refreshing for ever.
      if (refreshed) break;
      refreshed = true;
      co_await refresh_server_lists(engine, true);
      continue;
    }
    const std::vector<std::string> tries = optimal_try_list(order_optimal_candidates(ranked, key), excluded);
    const std::int64_t now = engine.current_time_ms();
    // Catches a budget used up by the ranking itself. With no attempt made yet the time is
    // ignored, so a slow refresh cannot end the walk before it has tried anything.
    if (tries.empty() || (now >= deadline && attempts > 0)) break;

    // The attempt's deadline is 10 s away but never later than the walk's: one begun 25 s into the
    // walk gets the remaining 5 s.
    AttemptRequest request{.config_id = tries.front(),
                           .trigger = walk.trigger,
                           .generation = walk.generation,
                           .attempt_index = attempts,
                           .deadline_ms = std::min(now + kOptimalAttemptBudgetMs, deadline)};
    const AttemptOutcome outcome = co_await run_connection_attempt(engine, std::move(request));
    switch (outcome.kind) {
      case AttemptOutcome::Kind::kDone:
        if (!is_connected_to(engine, walk.generation, tries.front())) co_return std::nullopt;
        co_return OptimalSuccess{tries.front(), node_of(ranked, tries.front())};
      case AttemptOutcome::Kind::kFatal:
        engine.set_connection_failed_owned(outcome.code, outcome.message);
        co_return std::nullopt;
      case AttemptOutcome::Kind::kFailed:
        // Excluding the id is what moves the walk on; otherwise the next ranking could put the
        // same configuration in front again.
        excluded.insert(tries.front());
        last_failure = WalkFailure{outcome.code, outcome.message};
        ++attempts;
        break;
    }
    if (engine.current_time_ms() >= deadline) break;
  }
  fail_walk(engine, walk.generation, std::move(last_failure));
  co_return std::nullopt;
}

asio::awaitable<void> connect_optimal(Engine& engine, OptimalWalk walk) {
  // Taken before the walk suspends, so that a choice the user makes meanwhile shows up as a
  // difference afterwards.
  const store::Selection chosen =
      engine.with_store([](const store::StoreState& state) { return state.data.selection; });
  const std::optional<OptimalSuccess> success = co_await run_optimal_walk(engine, std::move(walk));
  if (!success) co_return;
  replace_selection_if_unchanged(engine, chosen, store::Selection::imported(success->config_id), false);
  start_network_profile_task(engine, *success);
}

bool replace_selection_if_unchanged(Engine& engine, const store::Selection& expected, store::Selection next,
                                    bool save) {
  // Comparison and replacement share one with_store call, so no other change to the selection can
  // slip in between them.
  return engine.with_store([&](store::StoreState& state) {
    if (state.data.selection != expected) return false;
    state.data.selection = std::move(next);
    if (save) store::save_store_keeping_changes(state);
    return true;
  });
}

void start_network_profile_task(Engine& engine, const OptimalSuccess& success) {
  // The result is captured by value and the engine held by a shared pointer, since the task runs
  // on after the caller's reference is gone.
  engine.spawn_with_self([success](std::shared_ptr<Engine> self) {
    return run_network_profile_task(std::move(self), success.config_id, success.node);
  });
}

}  // namespace zorv::engine
