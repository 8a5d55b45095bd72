// The program's own ConfigCommandSteps: the engine's connect, disconnect, country refresh and the
// server-list link and fetch.
#pragma once

#include "commands/config_command_steps.hpp"

namespace zorv::commands {

ConfigCommandSteps engine_config_steps();

}  // namespace zorv::commands
