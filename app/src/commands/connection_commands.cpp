#include "commands/connection_commands.hpp"

#include "commands/command_error.hpp"

namespace zorv::commands {

asio::awaitable<Answer> run_connect(CommandContext& /*context*/, const CommandArgs& args) {
  auto retry_selected_location = args.flag("retrySelectedLocation");
  if (!retry_selected_location) co_return retry_selected_location.error();
  co_return reject(CommandCode::kNotAvailable);
}

asio::awaitable<Answer> run_disconnect(CommandContext& /*context*/, const CommandArgs& args) {
  (void)args;
  co_return reject(CommandCode::kNotAvailable);
}

asio::awaitable<Answer> run_select(CommandContext& /*context*/, const CommandArgs& args) {
  auto selection = args.raw("selection");
  if (!selection) co_return selection.error();
  co_return reject(CommandCode::kNotAvailable);
}

}  // namespace zorv::commands
