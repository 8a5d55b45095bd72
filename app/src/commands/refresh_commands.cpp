#include "commands/refresh_commands.hpp"

#include "commands/command_error.hpp"

namespace zorv::commands {

asio::awaitable<Answer> run_sync_catalog(CommandContext& /*context*/, const CommandArgs& args) {
  (void)args;
  co_return reject(CommandCode::kNotAvailable);
}

asio::awaitable<Answer> run_refresh_if_stale(CommandContext& /*context*/, const CommandArgs& args) {
  (void)args;
  co_return reject(CommandCode::kNotAvailable);
}

asio::awaitable<Answer> run_refresh_subscription(CommandContext& /*context*/, const CommandArgs& args) {
  (void)args;
  co_return reject(CommandCode::kNotAvailable);
}

asio::awaitable<Answer> run_refresh_locations(CommandContext& /*context*/, const CommandArgs& args) {
  (void)args;
  co_return reject(CommandCode::kNotAvailable);
}

}  // namespace zorv::commands
