#include "commands/support_commands.hpp"

#include "commands/command_error.hpp"

namespace zorv::commands {

asio::awaitable<Answer> run_support_messages(CommandContext& /*context*/, const CommandArgs& args) {
  auto refresh = args.flag("refresh");
  if (!refresh) co_return refresh.error();
  co_return reject(CommandCode::kNotAvailable);
}

asio::awaitable<Answer> run_support_send(CommandContext& /*context*/, const CommandArgs& args) {
  auto kind = args.text("kind");
  if (!kind) co_return kind.error();
  auto text = args.text("text");
  if (!text) co_return text.error();
  co_return reject(CommandCode::kNotAvailable);
}

asio::awaitable<Answer> run_support_mark_read(CommandContext& /*context*/, const CommandArgs& args) {
  (void)args;
  co_return reject(CommandCode::kNotAvailable);
}

}  // namespace zorv::commands
