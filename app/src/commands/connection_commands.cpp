#include "commands/connection_commands.hpp"

#include <optional>
#include <vector>

#include "commands/command_error.hpp"
#include "commands/state_commands.hpp"
#include "engine/connect/connect_selection.hpp"
#include "engine/connect/disconnect.hpp"
#include "engine/ranking/location_list.hpp"
#include "engine/ranking/location_views.hpp"
#include "engine/selection_policy_refresh.hpp"
#include "select/location_key.hpp"
#include "store/records_selection.hpp"
#include "store/stored_records.hpp"

namespace zorv::commands {
namespace {

// Whether the selection names something the client knows. A location key is taken on trust: a
// location that is no longer listed fails later, in the connect.
bool is_known_selection(engine::Engine& engine, const std::optional<selection::SelectionPolicy>& policy,
                        const store::Selection& selection) {
  switch (selection.mode) {
    case store::SelectionMode::kAuto:
      return true;
    case store::SelectionMode::kImported:
      return engine.with_store([&](const store::StoreState& state) {
        return store::find_record(state.data.records, selection.id) != nullptr;
      });
    case store::SelectionMode::kLocation:
      if (selection.id.starts_with(selection::kLocationKeyPrefix)) return true;
      return engine.with_store([&](const store::StoreState& state) {
        const std::vector<engine::LocationEntry> entries =
            engine::build_location_list(state.data, policy, engine.location_context());
        return engine::resolve_location_key(state.data, entries, selection.id).has_value();
      });
  }
  return false;
}

struct SelectionUpdate {
  bool changed = false;
  Status saved;
};

}  // namespace

asio::awaitable<Answer> run_connect(CommandContext& context, const CommandArgs& args) {
  ArgResult<bool> retry_selected_location = args.flag("retrySelectedLocation");
  if (!retry_selected_location) co_return retry_selected_location.error();
  engine::Engine& engine = *context.engine;
  // A failed connect is no rejection: its outcome is the snapshot's connection.
  co_await engine::connect_selection(engine, engine::ConnectTrigger::kUserTap, *retry_selected_location);
  co_return snapshot_answer(engine, Recommendation::kFilled);
}

asio::awaitable<Answer> run_disconnect(CommandContext& context, const CommandArgs& /*args*/) {
  engine::Engine& engine = *context.engine;
  co_await engine::disconnect_tunnel(engine);
  co_return snapshot_answer(engine, Recommendation::kEmpty);
}

asio::awaitable<Answer> run_select(CommandContext& context, const CommandArgs& args) {
  ArgResult<nlohmann::json> raw = args.raw("selection");
  if (!raw) co_return raw.error();
  Result<store::Selection> selection = store::parse_selection(*raw);
  if (!selection) co_return args.invalid("selection", selection.error().detail);

  engine::Engine& engine = *context.engine;
  // Read before the store lock: it takes that lock itself.
  const std::optional<selection::SelectionPolicy> policy = engine::load_selection_policy(engine);
  if (!is_known_selection(engine, policy, *selection)) co_return reject(CommandCode::kUnknownSelection);

  // Another command may have changed the store since the check: this works on the newer state.
  const SelectionUpdate update = engine.with_store([&](store::StoreState& state) {
    SelectionUpdate result;
    result.changed = !(state.data.selection == *selection);
    state.data.selection = *selection;
    // Always: a pending automatic reconnect to the old target must give up.
    engine.raise_reconnect_generation();
    state.data.failure_streak = {};
    result.saved = store::save_store(state);
    return result;
  });
  if (!update.saved) co_return reject(update.saved.error().code);

  const bool reconnect = update.changed && engine.read_connection_status() == engine::ConnectionStatus::kConnected;
  engine.clear_prompt();
  if (reconnect) co_await engine::connect_selection(engine, engine::ConnectTrigger::kOther, false);
  co_return snapshot_answer(engine, Recommendation::kFilled);
}

}  // namespace zorv::commands
