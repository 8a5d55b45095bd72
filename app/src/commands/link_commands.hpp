// Opening outside links and the support contact links.
#pragma once

#include "commands/command_handler.hpp"

namespace zorv::commands {

Answer run_open_url(CommandContext& context, const CommandArgs& args);
Answer run_open_support_link(CommandContext& context, const CommandArgs& args);
Answer run_renewal_support_urls(CommandContext& context, const CommandArgs& args);

}  // namespace zorv::commands
