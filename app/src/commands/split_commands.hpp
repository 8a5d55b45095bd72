// Split tunnelling: the installed applications and the chosen ones.
#pragma once

#include "commands/command_handler.hpp"

namespace zorv::commands {

// Each command is a coroutine that may suspend before its answer is ready. It takes the context
// and the arguments by reference, so both must outlive the awaited call.
asio::awaitable<Answer> run_installed_apps(CommandContext& context, const CommandArgs& args);
asio::awaitable<Answer> run_add_split_apps(CommandContext& context, const CommandArgs& args);
asio::awaitable<Answer> run_remove_split_app(CommandContext& context, const CommandArgs& args);
asio::awaitable<Answer> run_set_split_enabled(CommandContext& context, const CommandArgs& args);
asio::awaitable<Answer> run_answer_split_recommendation(CommandContext& context, const CommandArgs& args);

}  // namespace zorv::commands
