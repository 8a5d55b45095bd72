/*
 * Reads the arguments, awaits the engine's support calls and answers with the whole conversation
 * as JSON. A bad argument ends the command before the engine is called, and a send that fails
 * answers with its error code.
 */
#include "commands/support_commands.hpp"

#include "engine/account/support_conversation_calls.hpp"

namespace zorv::commands {

// Loading has no error branch: whatever conversation comes back is the answer.
asio::awaitable<Answer> run_support_messages(CommandContext& context, const CommandArgs& args) {
  auto refresh = args.flag("refresh");
  if (!refresh) co_return refresh.error();
  const auto conversation = co_await engine::load_support_conversation(*context.engine, *refresh);
  co_return answer_json_text(services::write_support_conversation(conversation));
}

asio::awaitable<Answer> run_support_send(CommandContext& context, const CommandArgs& args) {
  // Read before the text, so when both are missing the answer is about the kind.
  auto kind = args.text("kind");
  if (!kind) co_return kind.error();
  auto text = args.text("text");
  if (!text) co_return text.error();
  auto sent = co_await engine::send_support_message(*context.engine, std::move(*kind), std::move(*text));
  if (!sent) co_return reject_text(sent.error().code);
  co_return answer_json_text(services::write_support_conversation(*sent));
}

asio::awaitable<Answer> run_support_mark_read(CommandContext& context, const CommandArgs& /*args*/) {
  const auto conversation = co_await engine::mark_support_read(*context.engine);
  co_return answer_json_text(services::write_support_conversation(conversation));
}

}  // namespace zorv::commands
