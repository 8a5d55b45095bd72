#include "commands/import_commands.hpp"

#include "commands/command_error.hpp"

namespace zorv::commands {

Answer run_parse_import(CommandContext& /*context*/, const CommandArgs& args) {
  auto text = args.text("text");
  if (!text) return text.error();
  auto file_name = args.optional_text("fileName");
  if (!file_name) return file_name.error();
  return reject(CommandCode::kNotAvailable);
}

asio::awaitable<Answer> run_save_import(CommandContext& /*context*/, const CommandArgs& args) {
  auto text = args.text("text");
  if (!text) co_return text.error();
  auto file_name = args.optional_text("fileName");
  if (!file_name) co_return file_name.error();
  auto name = args.text("name");
  if (!name) co_return name.error();
  auto source = args.raw("source");
  if (!source) co_return source.error();
  auto username = args.optional_text("username");
  if (!username) co_return username.error();
  auto password = args.optional_text("password");
  if (!password) co_return password.error();
  co_return reject(CommandCode::kNotAvailable);
}

asio::awaitable<Answer> run_delete_imported(CommandContext& /*context*/, const CommandArgs& args) {
  auto id = args.text("id");
  if (!id) co_return id.error();
  co_return reject(CommandCode::kNotAvailable);
}

}  // namespace zorv::commands
