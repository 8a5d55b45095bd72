/*
 * Answers the commands that finish without waiting: the state snapshot, dismissing the prompt, the
 * device id and the launch argument. Both snapshot commands end in the same overload of
 * snapshot_answer, which fills in the recommendation if asked and writes the text.
 */
#include "commands/state_commands.hpp"

#include "startup/import_request.hpp"

namespace zorv::commands {

Answer snapshot_answer(engine::Engine& engine, Recommendation recommendation) {
  return snapshot_answer(engine, engine::build_state_snapshot(engine), recommendation);
}

// The snapshot is taken by value, so filling it touches only this copy.
Answer snapshot_answer(engine::Engine& engine, engine::StateSnapshot snapshot, Recommendation recommendation) {
  if (recommendation == Recommendation::kFilled) snapshot.split.recommendation = engine.recommend_split_apps();
  return answer_json_text(engine::serialize_state_snapshot(snapshot));
}

Answer run_get_state(CommandContext& context, const CommandArgs& /*args*/) {
  return snapshot_answer(*context.engine, Recommendation::kFilled);
}

// The prompt is cleared first, so the snapshot built afterwards no longer holds it.
Answer run_dismiss_prompt(CommandContext& context, const CommandArgs& /*args*/) {
  context.engine->clear_prompt();
  return snapshot_answer(*context.engine, Recommendation::kEmpty);
}

Answer run_device_id(CommandContext& context, const CommandArgs& /*args*/) {
  return answer_value(nlohmann::json(context.engine->device_id()));
}

// Having no launch argument is an ordinary null answer, not an error.
Answer run_launch_argument(CommandContext& context, const CommandArgs& /*args*/) {
  const std::optional<startup::ImportRequest> request = context.launch_argument.take();
  return request ? answer_json_text(startup::serialize_import_request(*request)) : answer_null();
}

}  // namespace zorv::commands
