// The one table of the page's 33 commands: each name (matched byte for byte) with its body, inline
// or spawned. A new body goes into its group's file; the table itself changes only with the set.
#pragma once

#include <span>
#include <string_view>
#include <variant>

#include "commands/command_handler.hpp"

namespace zorv::commands {

struct CommandEntry {
  std::string_view name;
  std::variant<InlineHandler, SpawnedHandler> handler;
};

std::span<const CommandEntry> command_table();
// None for a name that is no command.
const CommandEntry* find_command(std::string_view name);

}  // namespace zorv::commands
