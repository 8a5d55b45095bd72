#include "commands/account_commands.hpp"

#include "engine/account/code_redemption.hpp"
#include "engine/account/referral_summary.hpp"
#include "engine/account/renewal_urls.hpp"
#include "services/account_answers.hpp"

namespace zorv::commands {

asio::awaitable<Answer> run_redeem_code(CommandContext& context, const CommandArgs& args) {
  auto code = args.text("code");
  if (!code) co_return code.error();
  auto redeemed = co_await engine::redeem_renewal_code(*context.engine, std::move(*code));
  if (!redeemed) co_return reject_text(redeemed.error().code);
  co_return answer_json_text(services::write_redeem_result(*redeemed));
}

asio::awaitable<Answer> run_renewal_urls(CommandContext& context, const CommandArgs& args) {
  auto channel = args.text("channel");
  if (!channel) co_return channel.error();
  auto language = args.text("language");
  if (!language) co_return language.error();
  auto urls = co_await engine::fetch_renewal_urls(*context.engine, std::move(*channel), std::move(*language));
  if (!urls) co_return reject_text(urls.error().code);
  co_return answer_value(nlohmann::json(*urls));
}

asio::awaitable<Answer> run_referral_summary(CommandContext& context, const CommandArgs& /*args*/) {
  const auto summary = co_await engine::fetch_referral_summary(*context.engine);
  co_return answer_json_text(services::write_referral_summary(summary));
}

}  // namespace zorv::commands
