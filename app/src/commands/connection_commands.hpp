// Connecting, disconnecting and choosing what to connect to.
#pragma once

#include "commands/command_handler.hpp"

namespace zorv::commands {

asio::awaitable<Answer> run_connect(CommandContext& context, const CommandArgs& args);
asio::awaitable<Answer> run_disconnect(CommandContext& context, const CommandArgs& args);
asio::awaitable<Answer> run_select(CommandContext& context, const CommandArgs& args);

}  // namespace zorv::commands
