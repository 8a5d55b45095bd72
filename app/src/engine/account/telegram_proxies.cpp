#include "engine/account/telegram_proxies.hpp"

#include <optional>
#include <utility>

#include "api/account_calls.hpp"
#include "engine/engine.hpp"
#include "services/reply_members.hpp"
#include "services/telegram_proxy_list.hpp"

namespace zorv::engine {
namespace {

// The usable items of the first 2xx reply, whatever its body; empty when no path gave one.
asio::awaitable<std::vector<store::TelegramProxy>> fetch_telegram_proxies(Engine& engine) {
  for (const std::string_view path : services::kTelegramProxyPaths) {
    api::ApiRequest request;
    request.timeout = api::kAccountCallTimeout;
    request.path = std::string(path);
    auto reply = co_await engine.api().api_request(std::move(request));
    if (reply && services::is_success(reply->status)) co_return services::read_telegram_proxies(reply->body);
    // A 2xx whose body is not JSON still ends the fetching: it holds no usable item.
    if (!reply && !reply.error().text && services::is_success(reply.error().status)) break;
  }
  co_return std::vector<store::TelegramProxy>{};
}

}  // namespace

asio::awaitable<std::vector<store::TelegramProxy>> load_telegram_proxies(Engine& engine, bool force) {
  auto [stored, fetched_at] = engine.with_store([](const store::StoreState& state) {
    return std::pair{state.data.telegram_proxies, state.data.telegram_proxies_at};
  });
  if (!force && services::is_proxy_list_fresh(stored, fetched_at, engine.current_time_ms())) co_return stored;

  std::vector<store::TelegramProxy> fetched = co_await fetch_telegram_proxies(engine);
  if (fetched.empty()) co_return stored;
  engine.with_store([&](store::StoreState& state) {
    state.data.telegram_proxies = fetched;
    state.data.telegram_proxies_at = engine.current_time_ms();
    store::save_store_keeping_changes(state);
  });
  co_return fetched;
}

}  // namespace zorv::engine
