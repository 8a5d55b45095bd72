/*
 * Turns the arguments of the three import commands into calls of the import flows and their
 * results into answers. Arguments are read one at a time and the first bad one is answered at
 * once, so the reading order decides which error the page sees and nothing is stored before all
 * have passed. A successful save or delete answers a snapshot with the recommendation filled.
 */
#include "commands/import_commands.hpp"

#include <utility>

#include "commands/engine_config_steps.hpp"
#include "commands/import_command_flow.hpp"
#include "commands/import_source_argument.hpp"
#include "commands/state_commands.hpp"

namespace zorv::commands {

Answer run_parse_import(CommandContext& /*context*/, const CommandArgs& args) {
  auto text = args.text("text");
  if (!text) return text.error();
  // Optional arguments have two layers: the outer result fails on a wrong type, while the inner
  // optional is empty when the value is absent or null.
  auto file_name = args.optional_text("fileName");
  if (!file_name) return file_name.error();
  const auto reply = parse_import_reply(*text, *file_name);
  // The rejection was built sorted ("detail" before "error"); the copy keeps that order.
  if (!reply) return reject_value(nlohmann::ordered_json(reply.error()));
  return answer_value(*reply);
}

asio::awaitable<Answer> run_save_import(CommandContext& context, const CommandArgs& args) {
  auto text = args.text("text");
  if (!text) co_return text.error();
  auto file_name = args.optional_text("fileName");
  if (!file_name) co_return file_name.error();
  auto name = args.text("name");
  if (!name) co_return name.error();
  // Taken as raw JSON because the source has its own reader, whose detail then goes into the usual
  // invalid-argument message.
  auto source_value = args.raw("source");
  if (!source_value) co_return source_value.error();
  const auto source = read_import_source_argument(*source_value);
  if (!source) co_return args.invalid("source", source.error().detail);
  auto username = args.optional_text("username");
  if (!username) co_return username.error();
  auto password = args.optional_text("password");
  if (!password) co_return password.error();

  engine::ImportSaveRequest request{.text = std::move(*text),
                                    .file_name = std::move(*file_name),
                                    .name = std::move(*name),
                                    .source = *source,
                                    .username = std::move(*username),
                                    .password = std::move(*password)};
  // The flow takes the steps by reference, so they are kept in this coroutine's frame until the
  // co_await is done.
  const ConfigCommandSteps steps = engine_config_steps();
  const auto saved = co_await save_import_flow(context.engine, std::move(request), steps);
  // A refused save answers the refusal's own text, whereas a failed delete below answers an error
  // code.
  if (!saved) co_return reject_text(engine::refusal_text(saved.error()));
  co_return snapshot_answer(*context.engine, Recommendation::kFilled);
}

asio::awaitable<Answer> run_delete_imported(CommandContext& context, const CommandArgs& args) {
  auto id = args.text("id");
  if (!id) co_return id.error();
  const ConfigCommandSteps steps = engine_config_steps();
  const auto deleted = co_await delete_imported_flow(context.engine, std::move(*id), steps);
  if (!deleted) co_return reject(deleted.error().code);
  co_return snapshot_answer(*context.engine, Recommendation::kFilled);
}

}  // namespace zorv::commands
