// The state snapshot and the small inline commands that read the engine or the launch argument.
#pragma once

#include "commands/command_handler.hpp"
#include "engine/snapshot/state_snapshot.hpp"

namespace zorv::commands {

Answer run_get_state(CommandContext& context, const CommandArgs& args);
Answer run_dismiss_prompt(CommandContext& context, const CommandArgs& args);
Answer run_device_id(CommandContext& context, const CommandArgs& args);
Answer run_launch_argument(CommandContext& context, const CommandArgs& args);

// The snapshot answer of the state-changing commands. Those that offer the split recommendation
// fill it here, with no engine lock held; the others leave it empty.
enum class Recommendation { kFilled, kEmpty };
Answer snapshot_answer(engine::Engine& engine, Recommendation recommendation);
// The same for a snapshot the command has built (and looked at) already.
Answer snapshot_answer(engine::Engine& engine, engine::StateSnapshot snapshot, Recommendation recommendation);

}  // namespace zorv::commands
