/*
 * Fetches the routes and replaces the stored ones when forced or when their stored time is stale.
 * The freshness check and the write each enter the store separately, with the request between
 * them, so the store is not held while the network is awaited.
 */
#include "engine/refresh/routes_refresh.hpp"

#include "engine/engine.hpp"
#include "engine/refresh_due.hpp"
#include "services/routes_reply.hpp"

namespace zorv::engine {

asio::awaitable<void> refresh_routes(Engine& engine, std::optional<std::string> token, bool force) {
  const bool due = force || engine.with_store([&engine](const store::StoreState& state) {
    const auto at = state.data.routes_updated_at;
    return is_refresh_due(at, engine.current_time_ms(), kRoutesFreshnessMs);
  });
  if (!due) co_return;

  api::ApiRequest request{.timeout = kRoutesRequestTimeout,
                          .method = api::HttpMethod::kGet,
                          .path = std::string(kRoutesPath),
                          .token = std::move(token)};
  const auto reply = co_await engine.api().api_request(std::move(request));
  if (!reply) co_return;
  auto routes = services::read_routes_reply(reply->status, reply->body);
  if (!routes) co_return;

  engine.with_store([&](store::StoreState& state) {
    state.data.routes = std::move(*routes);
    // Only a usable reply moves the time, so after a failure on stale routes the next unforced
    // call asks again.
    state.data.routes_updated_at = engine.current_time_ms();
    store::save_store_keeping_changes(state);
  });
}

}  // namespace zorv::engine
