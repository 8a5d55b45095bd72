#include "engine/connect/connect_location.hpp"

#include <algorithm>
#include <utility>

#include "api/service_failure.hpp"
#include "engine/connect/connection_attempt.hpp"
#include "engine/connect/location_pass.hpp"
#include "engine/connection_code.hpp"
#include "engine/engine.hpp"
#include "engine/network_link.hpp"
#include "engine/ranking/location_views.hpp"
#include "engine/refresh/catalog_sync.hpp"
#include "engine/selection_policy_refresh.hpp"
#include "store/stored_records.hpp"

namespace zorv::engine {
namespace {

constexpr std::size_t kMaxExcluded = 3;
constexpr std::int64_t kWalkBudgetMs = 120'000;
constexpr std::uint32_t kPromptAfterFailures = 3;

// What one walk has done so far.
struct WalkState {
  std::int64_t start = 0;
  std::vector<TriedConfig> tried;
  std::uint32_t attempts = 0;
  bool synced = false;
  std::optional<WalkFailure> last_failure;
};

// The location's display name, for a prompt.
std::string location_name(Engine& engine, const std::optional<selection::SelectionPolicy>& policy,
                          const std::string& key) {
  const LocationContext context = engine.location_context();
  return engine.with_store([&](const store::StoreState& state) {
    return find_location(build_location_list(state.data, policy, context), key);
  });
}

void set_prompt(Engine& engine, std::string_view kind, const std::string& key, std::string name) {
  engine.with_prompt([&](std::optional<ConnectPrompt>& prompt) {
    prompt = ConnectPrompt{std::string(kind), key, std::move(name)};
  });
}

// Every id of the location switched off by the service (and access not denied, which the first
// pass reports instead): the SERVER_DISABLED prompt and the failure. True when the walk ends here.
bool stop_at_switched_off_location(Engine& engine, const LocationWalk& walk,
                                   const std::optional<selection::SelectionPolicy>& policy) {
  if (!walk.location_key || !walk.location_ids || walk.location_ids->empty()) return false;
  for (const std::string& id : *walk.location_ids) {
    const bool off = engine.with_store(
        [&](const store::StoreState& state) { return store::is_location_switched_off(state.data, id); });
    if (!off) return false;
  }
  if (engine.with_store([](const store::StoreState& state) { return state.data.managed_access_denied; })) return false;
  set_prompt(engine, kPromptServerDisabled, *walk.location_key, location_name(engine, policy, *walk.location_key));
  engine.set_connection_failed(ConnectionCode::kLocationDisabled, "location is switched off");
  return true;
}

// The walk's filter; the pass fills in the excluded ids and now.
selection::CandidateFilter candidate_filter(const LocationWalk& walk) {
  selection::CandidateFilter filter;
  filter.location_ids = walk.location_ids;
  filter.retry = walk.retry_selected_location;
  return filter;
}

// The configuration to attempt and its revision now.
std::pair<std::string, std::optional<std::uint32_t>> attempt_target(Engine& engine, const LocationWalk& walk,
                                                                    const LocationPass& pass,
                                                                    const selection::ConfigCandidate& chosen) {
  return engine.with_store([&](const store::StoreState& state) {
    std::string config_id = chosen.config_id;
    if (pass.profile.network_type == store::NetworkType::kCellular && !walk.location_key) {
      if (auto substitute = hysteria2_substitute(state.data, pass, chosen.config_id))
        config_id = std::move(*substitute);
    }
    const ConfigRecord* record = store::find_record(state.data.records, config_id);
    std::optional<std::uint32_t> revision = record ? record->revision : std::nullopt;
    return std::pair{std::move(config_id), revision};
  });
}

// A disconnect or a newer connect raised the generation: the walk ends quietly, leaving the
// view, the prompt and the streak to it, also when an attempt ended only after that.
bool is_superseded(Engine& engine, const LocationWalk& walk) { return engine.connect_generation() != walk.generation; }

// The walk ended without a tunnel: the streak of the location, maybe the prompt, and the failure.
void stop_walk(Engine& engine, const LocationWalk& walk, const WalkState& state,
               const std::optional<selection::SelectionPolicy>& policy) {
  if (is_superseded(engine, walk)) return;
  WalkFailure failure = state.last_failure.value_or(
      walk.location_key ? WalkFailure{std::string(code_text(ConnectionCode::kNoConfigForLocation)),
                                      "no usable configuration for this location"}
                        : WalkFailure{std::string(code_text(ConnectionCode::kNoConfig)), "no usable configuration"});
  if (state.attempts > 0 && walk.location_key) {
    const std::string& key = *walk.location_key;
    const bool prompt_due = engine.with_store([&](store::StoreState& stored) {
      FailureStreak& streak = stored.data.failure_streak;
      const std::uint32_t count = streak.location == key ? streak.count + 1 : 1;
      streak = count >= kPromptAfterFailures ? FailureStreak{} : FailureStreak{key, count};
      store::save_store_keeping_changes(stored);
      return count >= kPromptAfterFailures;
    });
    if (prompt_due) set_prompt(engine, kPromptRepeatedFailures, key, location_name(engine, policy, key));
  }
  engine.set_connection_failed_owned(failure.code, std::move(failure.message));
}

enum class SyncStep { kNextPass, kStop, kEnd };

// No candidate left: one catalogue sync per walk may bring new configurations.
asio::awaitable<SyncStep> sync_when_empty(Engine& engine, const LocationWalk& walk, WalkState& state,
                                          const LocationPass& pass, bool too_many_tried) {
  if (state.synced || too_many_tried) co_return SyncStep::kStop;
  state.synced = true;
  engine.with_view([](ConnectionView& view) { view.name.reset(); });
  const CatalogSyncResult synced = co_await run_catalog_sync(engine);
  if (synced || is_superseded(engine, walk)) co_return SyncStep::kNextPass;
  if (synced.error().code == api::code_text(api::ServiceCode::kNoActiveSubscription)) {
    engine.set_connection_failed(ConnectionCode::kNoActiveSubscription, kNoSubscriptionMessage);
    co_return SyncStep::kEnd;
  }
  const bool any_managed = std::ranges::any_of(
      pass.candidates, [](const selection::ConfigCandidate& c) { return c.origin == RecordOrigin::kZorvManaged; });
  if (state.attempts == 0 && !any_managed) {
    engine.set_connection_failed(ConnectionCode::kApiUnavailable,
                                 "no saved configurations and the Zorv API is unreachable");
    co_return SyncStep::kEnd;
  }
  co_return SyncStep::kNextPass;
}

}  // namespace

asio::awaitable<void> connect_location(Engine& engine, LocationWalk walk) {
  const std::optional<selection::SelectionPolicy> policy = load_selection_policy(engine);
  if (stop_at_switched_off_location(engine, walk, policy)) co_return;

  WalkState state;
  state.start = engine.current_time_ms();
  for (;;) {
    if (is_superseded(engine, walk)) co_return;
    // Denied access is the subscription's end, whatever the stored configurations say.
    if (engine.with_store([](const store::StoreState& s) { return s.data.managed_access_denied; })) {
      engine.set_connection_failed(ConnectionCode::kNoActiveSubscription, kNoSubscriptionMessage);
      co_return;
    }
    const std::int64_t now = engine.current_time_ms();
    // Read before the store lock, which the page's snapshot waits on. A key that cannot be derived
    // (out of memory) leaves the pass on the empty profile id.
    NetworkProfile profile;
    if (auto detected = detect_network_profile(engine.paths(), engine.vault_key())) profile = std::move(*detected);
    std::optional<selection::ConfigCandidate> chosen;
    // The choice opens payloads of the stored records, so it is made under the pass's lock.
    const LocationPass pass = engine.with_store([&](const store::StoreState& s) {
      LocationPass built = build_location_pass(s.data, std::move(profile), state.tried, now);
      if (built.excluded.size() <= kMaxExcluded) {
        chosen = pick_pass_candidate(built, s.data, engine.vault_key(), candidate_filter(walk), now);
      }
      return built;
    });
    const bool too_many_tried = pass.excluded.size() > kMaxExcluded;
    if (!chosen) {
      const SyncStep step = co_await sync_when_empty(engine, walk, state, pass, too_many_tried);
      if (step == SyncStep::kNextPass) continue;
      if (step == SyncStep::kStop) stop_walk(engine, walk, state, policy);
      co_return;
    }

    state.attempts += 1;
    std::pair<std::string, std::optional<std::uint32_t>> target = attempt_target(engine, walk, pass, *chosen);
    AttemptRequest request{target.first, walk.trigger, walk.generation, state.attempts - 1, std::nullopt};
    const AttemptOutcome outcome = co_await run_connection_attempt(engine, std::move(request));
    switch (outcome.kind) {
      case AttemptOutcome::Kind::kDone:
        if (is_superseded(engine, walk)) co_return;
        engine.with_store([](store::StoreState& s) { s.data.failure_streak = FailureStreak{}; });
        engine.spawn_with_self(sync_catalog_in_background);
        co_return;
      case AttemptOutcome::Kind::kFatal:
        if (!is_superseded(engine, walk)) engine.set_connection_failed(outcome.code, outcome.message);
        co_return;
      case AttemptOutcome::Kind::kFailed:
        state.tried.push_back({std::move(target.first), target.second});
        state.last_failure = WalkFailure{outcome.code, outcome.message};
        if (engine.current_time_ms() - state.start > kWalkBudgetMs) {
          stop_walk(engine, walk, state, policy);
          co_return;
        }
        break;
    }
  }
}

}  // namespace zorv::engine
