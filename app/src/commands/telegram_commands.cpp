/*
 * Reads the `force` flag, awaits the engine's proxy list and writes it as the answer; a bad flag
 * ends the command before the engine is asked.
 */
#include "commands/telegram_commands.hpp"

#include "engine/account/telegram_proxies.hpp"
#include "services/account_answers.hpp"

namespace zorv::commands {

asio::awaitable<Answer> run_telegram_proxies(CommandContext& context, const CommandArgs& args) {
  auto force = args.flag("force");
  if (!force) co_return force.error();
  const auto proxies = co_await engine::load_telegram_proxies(*context.engine, *force);
  co_return answer_json_text(services::write_telegram_proxies(proxies));
}

}  // namespace zorv::commands
