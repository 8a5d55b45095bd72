#include "commands/server_list_commands.hpp"

#include "commands/command_error.hpp"

namespace zorv::commands {

asio::awaitable<Answer> run_add_server_list(CommandContext& /*context*/, const CommandArgs& args) {
  auto link = args.text("link");
  if (!link) co_return link.error();
  co_return reject(CommandCode::kNotAvailable);
}

asio::awaitable<Answer> run_delete_server_list(CommandContext& /*context*/, const CommandArgs& args) {
  auto id = args.text("id");
  if (!id) co_return id.error();
  co_return reject(CommandCode::kNotAvailable);
}

}  // namespace zorv::commands
