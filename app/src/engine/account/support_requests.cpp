/*
 * Sends support requests and keeps the stored inbox in step with the service. The refresh reads
 * the stored time in one with_store callback, sends its request with no callback open, and writes
 * the outcome in a second one. What it leaves in refreshed_at decides whether later refreshes go
 * out at all.
 */
#include "engine/account/support_requests.hpp"

#include <utility>

#include "engine/account_token.hpp"
#include "engine/engine.hpp"
#include "services/reply_members.hpp"
#include "services/support_inbox.hpp"
#include "services/support_reply.hpp"

namespace zorv::engine {
namespace {

using SupportResult = Result<nlohmann::json, api::ServiceFailure>;

// The reason for a missing token is dropped here, so a failed renewal does not end the support
// request.
asio::awaitable<std::optional<std::string>> account_token_or_none(Engine& engine, bool force) {
  TokenResult token = co_await get_access_token(engine, force);
  if (!token) co_return std::nullopt;
  co_return std::move(token->text);
}

// An absent reply covers a failed connection and also a body that is not JSON; both become
// API_UNAVAILABLE.
SupportResult judged(Result<api::ApiReply, api::ApiFailure> reply) {
  if (!reply) return api::ServiceFailure{api::ServiceCode::kApiUnavailable};
  if (auto failure = services::judge_support_reply(*reply)) return *failure;
  return std::move(reply->body);
}

}  // namespace

asio::awaitable<SupportResult> send_support_request(Engine& engine, api::HttpMethod method, std::string path,
                                                    std::optional<nlohmann::json> body) {
  api::ApiRequest request;
  request.timeout = services::kSupportCallTimeout;
  request.method = method;
  request.path = std::move(path);
  request.body = std::move(body);
  request.token = co_await account_token_or_none(engine, false);
  // The request is not moved here, because its path and body are needed again after a 401.
  auto reply = co_await engine.api().api_request(request);
  if (reply && reply->status == 401) {
    // Only the token changes for the second send. A second 401 is not repeated but judged like any
    // other reply.
    request.token = co_await account_token_or_none(engine, true);
    reply = co_await engine.api().api_request(std::move(request));
  }
  co_return judged(std::move(reply));
}

asio::awaitable<void> refresh_support_messages(Engine& engine, bool on_demand) {
  const std::int64_t spacing = on_demand ? kSupportRefreshOnDemandMs : kSupportRefreshBackgroundMs;
  // Exactly the spacing is no longer recent: on demand, 19,999 ms skips the fetch and 20,000 ms
  // lets it through.
  const bool recent = engine.with_store([&](const store::StoreState& state) {
    const std::optional<std::int64_t> refreshed_at = state.data.support.refreshed_at;
    std::int64_t elapsed = 0;
    // A stored time so far off that the difference does not fit is no recent refresh.
    return refreshed_at && !__builtin_sub_overflow(engine.current_time_ms(), *refreshed_at, &elapsed) &&
           elapsed < spacing;
  });
  if (recent) co_return;

  SupportResult reply = co_await send_support_request(engine, api::HttpMethod::kGet, "/support/messages");
  std::vector<store::SupportMessage> messages;
  if (reply) messages = services::parse_support_messages(services::member(*reply, "messages"));

  engine.with_store([&](store::StoreState& state) {
    store::SupportInbox& inbox = state.data.support;
    const std::int64_t now = engine.current_time_ms();
    if (reply) {
      services::merge_support_inbox(inbox, messages, true);
      inbox.load_failed = false;
      inbox.refreshed_at = now;
    } else if (reply.error() == api::ServiceCode::kNotAvailable) {
      // This counts as an answer, so the next refresh waits, while the messages and load_failed
      // keep their values.
      inbox.refreshed_at = now;
    } else {
      // The time stays as it was, so a failed refresh does not hold back the next one.
      inbox.load_failed = true;
    }
    store::save_store_keeping_changes(state);
  });
}

}  // namespace zorv::engine
