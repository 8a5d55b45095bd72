#include "commands/split_commands.hpp"

#include "commands/command_error.hpp"

namespace zorv::commands {

asio::awaitable<Answer> run_installed_apps(CommandContext& /*context*/, const CommandArgs& args) {
  (void)args;
  co_return reject(CommandCode::kNotAvailable);
}

asio::awaitable<Answer> run_add_split_apps(CommandContext& /*context*/, const CommandArgs& args) {
  auto ids = args.text_list("ids");
  if (!ids) co_return ids.error();
  auto path = args.optional_text("path");
  if (!path) co_return path.error();
  co_return reject(CommandCode::kNotAvailable);
}

asio::awaitable<Answer> run_remove_split_app(CommandContext& /*context*/, const CommandArgs& args) {
  auto id = args.text("id");
  if (!id) co_return id.error();
  co_return reject(CommandCode::kNotAvailable);
}

asio::awaitable<Answer> run_set_split_enabled(CommandContext& /*context*/, const CommandArgs& args) {
  auto enabled = args.flag("enabled");
  if (!enabled) co_return enabled.error();
  co_return reject(CommandCode::kNotAvailable);
}

asio::awaitable<Answer> run_answer_split_recommendation(CommandContext& /*context*/, const CommandArgs& args) {
  auto accept = args.flag("accept");
  if (!accept) co_return accept.error();
  co_return reject(CommandCode::kNotAvailable);
}

}  // namespace zorv::commands
