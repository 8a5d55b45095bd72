// Catalogue and subscription refreshes asked for by the page.
#pragma once

#include "commands/command_handler.hpp"

namespace zorv::commands {

asio::awaitable<Answer> run_sync_catalog(CommandContext& context, const CommandArgs& args);
asio::awaitable<Answer> run_refresh_if_stale(CommandContext& context, const CommandArgs& args);
asio::awaitable<Answer> run_refresh_subscription(CommandContext& context, const CommandArgs& args);
asio::awaitable<Answer> run_refresh_locations(CommandContext& context, const CommandArgs& args);

}  // namespace zorv::commands
