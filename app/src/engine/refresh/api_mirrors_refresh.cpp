/*
 * Asks the known API origins one after another for further origins and stops at the first
 * acceptable list, which goes to the API client and then to the store.
 */
#include "engine/refresh/api_mirrors_refresh.hpp"

#include "engine/engine.hpp"
#include "engine/refresh_due.hpp"
#include "services/api_mirrors_reply.hpp"

namespace zorv::engine {

asio::awaitable<void> refresh_api_mirrors(Engine& engine) {
  const bool due = engine.with_store([&engine](const store::StoreState& state) {
    const auto at = state.data.api_origins_updated_at;
    return is_refresh_due(at, engine.current_time_ms(), kMirrorsRefreshIntervalMs);
  });
  if (!due) co_return;

  for (const std::string& origin : engine.api().list_api_origins()) {
    api::HttpRequest request;
    request.url = origin + std::string(kMirrorsPath);
    request.timeout = kMirrorsRequestTimeout;
    request.max_body_bytes = services::kMirrorsBodyLimitBytes;
    const api::HttpOutcome outcome = co_await engine.api().http().send(std::move(request));
    // A failed transfer and, below, an unacceptable reply both just lead on to the next origin.
    if (!outcome) continue;
    auto origins = services::read_api_mirrors_reply(*outcome);
    if (!origins) continue;

    // The client gets the list first, because the store step below moves it away.
    engine.api().set_api_origins(*origins);
    engine.with_store([&](store::StoreState& state) {
      state.data.api_origins = std::move(*origins);
      state.data.api_origins_updated_at = engine.current_time_ms();
      store::save_store_keeping_changes(state);
    });
    co_return;
  }
}

}  // namespace zorv::engine
