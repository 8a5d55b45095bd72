#include "commands/telegram_commands.hpp"

#include "commands/command_error.hpp"

namespace zorv::commands {

asio::awaitable<Answer> run_telegram_proxies(CommandContext& /*context*/, const CommandArgs& args) {
  auto force = args.flag("force");
  if (!force) co_return force.error();
  co_return reject(CommandCode::kNotAvailable);
}

}  // namespace zorv::commands
