#include "commands/install_helper_command.hpp"

#include "commands/command_error.hpp"

namespace zorv::commands {

asio::awaitable<Answer> run_install_helper(CommandContext& /*context*/, const CommandArgs& args) {
  (void)args;
  co_return reject(CommandCode::kNotAvailable);
}

}  // namespace zorv::commands
