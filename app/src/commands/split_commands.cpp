#include "commands/split_commands.hpp"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apps/discover_installed_apps.hpp"
#include "apps/split_list_edit.hpp"
#include "apps/typed_app_path.hpp"
#include "commands/split_settings_change.hpp"
#include "commands/state_commands.hpp"
#include "engine/connect/connect_selection.hpp"
#include "engine/run_time.hpp"
#include "json/ordered_json_writer.hpp"

namespace zorv::commands {
namespace {

using store::AppEntry;
// Edits are named before the co_await that takes them: GCC 12 destroys a temporary argument of a
// co_await twice.
using SplitEdit = std::function<void(store::AppSplitSettings&)>;

// Every call scans afresh, on the blocking pool; a scan that fails found nothing.
asio::awaitable<std::vector<AppEntry>> scan_installed_apps(engine::Engine& engine) {
  const apps::AppsPlatform platform = engine.apps_platform();
  auto scan = [platform] { return apps::discover_installed_apps(platform); };
  try {
    co_return co_await engine::run_blocking(engine.run_time().blocking_pool(), std::move(scan));
  } catch (const std::exception&) {
    co_return std::vector<AppEntry>{};
  }
}

// The tail the four changing commands share: save, reconnect a connected tunnel whose split rules
// are now out of date (the command answers after that connect), answer the snapshot.
asio::awaitable<Answer> save_and_answer(engine::Engine& engine, SplitEdit edit) {
  const auto saved = save_split_change(engine, edit);
  if (!saved) co_return reject(saved.error().code);
  if (saved->reconnect_due) co_await engine::connect_selection(engine, engine::ConnectTrigger::kOther, false);
  co_return snapshot_answer(engine, Recommendation::kFilled);
}

}  // namespace

asio::awaitable<Answer> run_installed_apps(CommandContext& context, const CommandArgs& /*args*/) {
  const std::vector<AppEntry> installed = co_await scan_installed_apps(*context.engine);
  zorv::json::OrderedJsonWriter writer;
  store::serialize_app_entries(writer, installed);
  co_return answer_json_text(writer.take());
}

asio::awaitable<Answer> run_add_split_apps(CommandContext& context, const CommandArgs& args) {
  auto ids = args.text_list("ids");
  if (!ids) co_return ids.error();
  auto path = args.optional_text("path");
  if (!path) co_return path.error();
  engine::Engine& engine = *context.engine;

  const std::vector<AppEntry> installed = co_await scan_installed_apps(engine);
  std::vector<AppEntry> added = apps::entries_with_ids(installed, *ids);
  if (*path) {
    // Checked before any lock: an invalid path changes nothing, the matched ids included.
    auto typed = apps::typed_app_entry(**path, engine.apps_platform().files);
    if (!typed) co_return reject(typed.error().code);
    if (*typed) added.push_back(std::move(**typed));
  }
  SplitEdit edit = [added = std::move(added)](store::AppSplitSettings& settings) {
    apps::add_chosen_apps(settings, added);
  };
  co_return co_await save_and_answer(engine, std::move(edit));
}

asio::awaitable<Answer> run_remove_split_app(CommandContext& context, const CommandArgs& args) {
  auto id = args.text("id");
  if (!id) co_return id.error();
  SplitEdit edit = [id = std::move(*id)](store::AppSplitSettings& settings) { apps::remove_chosen_app(settings, id); };
  co_return co_await save_and_answer(*context.engine, std::move(edit));
}

asio::awaitable<Answer> run_set_split_enabled(CommandContext& context, const CommandArgs& args) {
  auto enabled = args.flag("enabled");
  if (!enabled) co_return enabled.error();
  SplitEdit edit = [enabled = *enabled](store::AppSplitSettings& settings) { settings.enabled = enabled; };
  co_return co_await save_and_answer(*context.engine, std::move(edit));
}

asio::awaitable<Answer> run_answer_split_recommendation(CommandContext& context, const CommandArgs& args) {
  auto accept = args.flag("accept");
  if (!accept) co_return accept.error();
  engine::Engine& engine = *context.engine;
  // Before the store lock: the recommendation lock is never taken while it is held.
  std::vector<AppEntry> recommendation = engine.recommend_split_apps();
  SplitEdit edit = [accept = *accept, recommendation = std::move(recommendation)](store::AppSplitSettings& settings) {
    apps::answer_recommendation(settings, accept, recommendation);
  };
  co_return co_await save_and_answer(engine, std::move(edit));
}

}  // namespace zorv::commands
