// The Telegram proxies of the service.
#pragma once

#include "commands/command_handler.hpp"

namespace zorv::commands {

asio::awaitable<Answer> run_telegram_proxies(CommandContext& context, const CommandArgs& args);

}  // namespace zorv::commands
