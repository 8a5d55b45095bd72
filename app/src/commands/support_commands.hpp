// The support conversation.
#pragma once

#include "commands/command_handler.hpp"

namespace zorv::commands {

// Needs the flag `refresh`, which is passed on to the engine's load; without it the command
// answers an error.
asio::awaitable<Answer> run_support_messages(CommandContext& context, const CommandArgs& args);
asio::awaitable<Answer> run_support_send(CommandContext& context, const CommandArgs& args);
asio::awaitable<Answer> run_support_mark_read(CommandContext& context, const CommandArgs& args);

}  // namespace zorv::commands
