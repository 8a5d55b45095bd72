// The shell's own part of the command bus: the reply envelope, the shell's "plugin:" commands
// (only event listening is granted) and the texts of refused names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "startup/command_dispatcher.hpp"

namespace zorv::startup {

// {"ok":<value>} or {"err":<value>}: a rejection keeps its raw JSON (a code string, an object).
std::string reply_envelope(const CommandAnswer& answer);

CommandAnswer shell_text_rejection(std::string_view text);
// "Command <name> not found", as a rejection.
CommandAnswer command_not_found(std::string_view name);

// The answer to a "plugin:<component>|<command>" name, none for any other name (a program command).
// "plugin:event|listen" and "plugin:event|unlisten" are granted; every other one is refused with
// "Command <name> not allowed by ACL".
std::optional<CommandAnswer> shell_command_answer(std::string_view name);

}  // namespace zorv::startup
