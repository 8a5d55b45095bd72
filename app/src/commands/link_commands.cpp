#include "commands/link_commands.hpp"

#include "commands/command_error.hpp"

namespace zorv::commands {

Answer run_open_url(CommandContext& /*context*/, const CommandArgs& args) {
  auto url = args.text("url");
  if (!url) return url.error();
  return reject(CommandCode::kNotAvailable);
}

Answer run_open_support_link(CommandContext& /*context*/, const CommandArgs& args) {
  auto url = args.text("url");
  if (!url) return url.error();
  return reject(CommandCode::kNotAvailable);
}

Answer run_renewal_support_urls(CommandContext& /*context*/, const CommandArgs& args) {
  auto channel = args.text("channel");
  if (!channel) return channel.error();
  auto text = args.text("text");
  if (!text) return text.error();
  auto prefix = args.text("prefix");
  if (!prefix) return prefix.error();
  auto subject = args.text("subject");
  if (!subject) return subject.error();
  return reject(CommandCode::kNotAvailable);
}

}  // namespace zorv::commands
