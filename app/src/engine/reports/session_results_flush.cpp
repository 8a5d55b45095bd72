#include "engine/reports/session_results_flush.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "api/account_calls.hpp"
#include "attempts/telemetry_queues.hpp"
#include "engine/account_token.hpp"
#include "engine/engine.hpp"
#include "services/reply_members.hpp"

namespace zorv::engine {
namespace {

constexpr std::string_view kEventId = "eventId";

// The service's final answers: a rejected event would be rejected again, so it is not kept.
bool is_delivered(std::uint16_t status) {
  return services::is_telemetry_accepted(status) || status == 403 || status == 404 || status == 409;
}

}  // namespace

asio::awaitable<void> flush_session_results(Engine& engine) {
  // Only the events this flush may send are copied; removal works on what is stored at the end.
  const std::vector<nlohmann::json> queued = engine.with_store([](const store::StoreState& state) {
    const auto& outbox = state.data.outbox;
    const std::size_t count = std::min(outbox.size(), attempts::kSessionResultsPerFlush);
    return std::vector<nlohmann::json>(outbox.begin(), outbox.begin() + static_cast<std::ptrdiff_t>(count));
  });
  if (queued.empty()) co_return;
  TokenResult token = co_await get_access_token(engine, false);
  if (!token) co_return;

  std::vector<nlohmann::json> delivered;
  for (const nlohmann::json& event : queued) {
    auto reply = co_await api::post_session_results(engine.api(), token->text, event);
    if (reply && reply->status == 401) {
      TokenResult renewed = co_await get_access_token(engine, true);
      if (!renewed) break;
      token = std::move(renewed);
      reply = co_await api::post_session_results(engine.api(), token->text, event);
    }
    if (!reply || !is_delivered(reply->status)) break;
    delivered.push_back(attempts::member_value(event, kEventId));
  }

  engine.with_store([&](store::StoreState& state) {
    attempts::remove_by_member(state.data.outbox, kEventId, delivered);
    attempts::keep_newest(state.data.outbox, attempts::kMaxOutboxEvents);
    store::save_store_keeping_changes(state);
  });
}

asio::awaitable<void> flush_session_results_task(std::shared_ptr<Engine> engine) {
  co_await flush_session_results(*engine);
}

}  // namespace zorv::engine
