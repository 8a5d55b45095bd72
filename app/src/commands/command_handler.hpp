// The two shapes of a command body. Inline bodies run on the main thread and block the window;
// spawned bodies run as tasks on the run time. Both read their arguments first and return the one
// answer; the dispatcher sends it.
#pragma once

#include <asio/awaitable.hpp>

#include "commands/command_answer.hpp"
#include "commands/command_args.hpp"
#include "commands/command_context.hpp"

namespace zorv::commands {

using InlineHandler = Answer (*)(CommandContext& context, const CommandArgs& args);
using SpawnedHandler = asio::awaitable<Answer> (*)(CommandContext& context, const CommandArgs& args);

}  // namespace zorv::commands
