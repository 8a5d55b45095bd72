// The program's command dispatcher: finds the command in the table, runs an inline body at once
// on the calling (main) thread, or spawns the body as a task on the engine's run time and returns.
// Every handled invocation is answered exactly once; nothing cancels a spawned one.
#pragma once

#include "commands/command_context.hpp"
#include "startup/command_dispatcher.hpp"

namespace zorv::commands {

class CommandSurface final : public startup::CommandDispatcher {
 public:
  explicit CommandSurface(CommandContext context) : context_(std::move(context)) {}

  bool dispatch(std::string_view name, std::string_view args_json, startup::CommandReply reply) override;

 private:
  CommandContext context_;
};

}  // namespace zorv::commands
