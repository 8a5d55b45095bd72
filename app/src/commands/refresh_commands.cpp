#include "commands/refresh_commands.hpp"

#include "commands/state_commands.hpp"
#include "engine/account_token.hpp"
#include "engine/monitor/loop.hpp"
#include "engine/refresh/backgrounds_refresh.hpp"
#include "engine/refresh/catalog_sync.hpp"
#include "engine/refresh/routes_refresh.hpp"
#include "engine/refresh/server_list_refresh.hpp"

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
  engine::Engine& engine = *context.engine;
  // A failure stays visible in the snapshot's sync state.
  if (engine::is_catalog_stale(engine)) (void)co_await engine::run_catalog_sync(engine);
  co_return snapshot_answer(engine, Recommendation::kEmpty);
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

// Strictly one step after another; only the sync's failure can reach the page, and only when
// nothing at all could be listed.
#pragma GCC diagnostic push
// GCC 12 pairs asio's frame operator delete with the coroutine's own allocation: a false report.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
asio::awaitable<Answer> run_refresh_locations(CommandContext& context, const CommandArgs& /*args*/) {
  engine::Engine& engine = *context.engine;
  const engine::CatalogSyncResult synced = co_await engine::run_catalog_sync(engine);
  const engine::TokenResult login = co_await engine::login_device(engine);
  std::optional<std::string> token;
  if (login) token = login->text;
  co_await engine::refresh_routes(engine, std::move(token), true);
  co_await engine::refresh_backgrounds(engine, false);
  co_await engine::refresh_server_lists(engine, true);

  engine::StateSnapshot snapshot = engine::build_state_snapshot(engine);
  if (!synced && snapshot.locations.empty() && snapshot.imported.empty()) co_return reject_text(synced.error().code);
  co_return snapshot_answer(engine, std::move(snapshot), Recommendation::kFilled);
}
#pragma GCC diagnostic pop

}  // namespace zorv::commands
