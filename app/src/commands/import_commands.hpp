// The import of the user's own configurations.
#pragma once

#include "commands/command_handler.hpp"

namespace zorv::commands {

Answer run_parse_import(CommandContext& context, const CommandArgs& args);
asio::awaitable<Answer> run_save_import(CommandContext& context, const CommandArgs& args);
asio::awaitable<Answer> run_delete_imported(CommandContext& context, const CommandArgs& args);

}  // namespace zorv::commands
