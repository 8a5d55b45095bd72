#include "commands/refresh_commands.hpp"

#include "commands/command_error.hpp"
#include "commands/state_commands.hpp"
#include "engine/account_token.hpp"
#include "engine/backgrounds_refresh.hpp"
#include "engine/catalog_sync.hpp"
#include "engine/routes_refresh.hpp"

namespace zorv::commands {
namespace {

constexpr std::string_view kActive = "ACTIVE";
constexpr std::string_view kExpired = "EXPIRED";

}  // namespace

asio::awaitable<Answer> run_sync_catalog(CommandContext& context, const CommandArgs& /*args*/) {
  engine::Engine& engine = *context.engine;
  const engine::CatalogSyncResult synced = co_await engine::run_catalog_sync(engine);
  if (!synced) co_return reject_text(synced.error().code);
  co_return snapshot_answer(engine, Recommendation::kEmpty);
}

asio::awaitable<Answer> run_refresh_if_stale(CommandContext& context, const CommandArgs& /*args*/) {
  (void)context;
  co_return reject(CommandCode::kNotAvailable);
}

asio::awaitable<Answer> run_refresh_subscription(CommandContext& context, const CommandArgs& /*args*/) {
  engine::Engine& engine = *context.engine;
  const engine::TokenResult login = co_await engine::login_device(engine);
  if (!login) {
    if (login.error() == api::ServiceCode::kNoActiveSubscription) co_return answer_value(nlohmann::json(kExpired));
    co_return reject_text(login.error().code);
  }
  // The account is active whatever the catalogue does; its failure stays in the sync state.
  (void)co_await engine::run_catalog_sync(engine);
  co_return answer_value(nlohmann::json(kActive));
}

asio::awaitable<Answer> run_refresh_locations(CommandContext& context, const CommandArgs& /*args*/) {
  (void)context;
  co_return reject(CommandCode::kNotAvailable);
}

}  // namespace zorv::commands
