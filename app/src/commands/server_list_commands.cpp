/*
 * Connects the page's two server-list commands to their flows: one text argument in, a snapshot
 * with the recommendation filled out. An argument error is returned as it is, while a flow's code
 * goes through reject.
 */
#include "commands/server_list_commands.hpp"

#include <utility>

#include "commands/engine_config_steps.hpp"
#include "commands/server_list_command_flow.hpp"
#include "commands/state_commands.hpp"

namespace zorv::commands {

asio::awaitable<Answer> run_add_server_list(CommandContext& context, const CommandArgs& args) {
  auto link = args.text("link");
  if (!link) co_return link.error();
  // A named local, because the flow refers to it until the co_await is done.
  const ConfigCommandSteps steps = engine_config_steps();
  const auto added = co_await add_server_list_flow(context.engine, std::move(*link), steps);
  if (!added) co_return reject(added.error().code);
  co_return snapshot_answer(*context.engine, Recommendation::kFilled);
}

asio::awaitable<Answer> run_delete_server_list(CommandContext& context, const CommandArgs& args) {
  auto id = args.text("id");
  if (!id) co_return id.error();
  const ConfigCommandSteps steps = engine_config_steps();
  const auto deleted = co_await delete_server_list_flow(context.engine, std::move(*id), steps);
  if (!deleted) co_return reject(deleted.error().code);
  co_return snapshot_answer(*context.engine, Recommendation::kFilled);
}

}  // namespace zorv::commands
