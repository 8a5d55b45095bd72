// Installing the helper daemon.
#pragma once

#include "commands/command_handler.hpp"

namespace zorv::commands {

asio::awaitable<Answer> run_install_helper(CommandContext& context, const CommandArgs& args);

}  // namespace zorv::commands
