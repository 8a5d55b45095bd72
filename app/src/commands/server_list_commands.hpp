// Server lists added by link.
#pragma once

#include "commands/command_handler.hpp"

namespace zorv::commands {

asio::awaitable<Answer> run_add_server_list(CommandContext& context, const CommandArgs& args);
asio::awaitable<Answer> run_delete_server_list(CommandContext& context, const CommandArgs& args);

}  // namespace zorv::commands
