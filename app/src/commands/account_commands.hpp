// Subscription and referral: redemption, renewal links, the referral summary.
#pragma once

#include "commands/command_handler.hpp"

namespace zorv::commands {

asio::awaitable<Answer> run_redeem_code(CommandContext& context, const CommandArgs& args);
asio::awaitable<Answer> run_renewal_urls(CommandContext& context, const CommandArgs& args);
asio::awaitable<Answer> run_referral_summary(CommandContext& context, const CommandArgs& args);

}  // namespace zorv::commands
