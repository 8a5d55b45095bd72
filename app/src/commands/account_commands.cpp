#include "commands/account_commands.hpp"

#include "commands/command_error.hpp"

namespace zorv::commands {

asio::awaitable<Answer> run_redeem_code(CommandContext& /*context*/, const CommandArgs& args) {
  auto code = args.text("code");
  if (!code) co_return code.error();
  co_return reject(CommandCode::kNotAvailable);
}

asio::awaitable<Answer> run_renewal_urls(CommandContext& /*context*/, const CommandArgs& args) {
  auto channel = args.text("channel");
  if (!channel) co_return channel.error();
  auto language = args.text("language");
  if (!language) co_return language.error();
  co_return reject(CommandCode::kNotAvailable);
}

asio::awaitable<Answer> run_referral_summary(CommandContext& /*context*/, const CommandArgs& args) {
  (void)args;
  co_return reject(CommandCode::kNotAvailable);
}

}  // namespace zorv::commands
