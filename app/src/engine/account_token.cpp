#include "engine/account_token.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "api/account_calls.hpp"
#include "engine/engine.hpp"
#include "services/reply_members.hpp"
#include "store/tokens.hpp"
#include "text.hpp"

namespace zorv::engine {
namespace {

using api::ServiceCode;
using api::ServiceFailure;
using services::is_success;
using services::member;
using services::text_member;

constexpr std::size_t kDeviceTokenLength = 64;
constexpr std::size_t kMaxAccountTokenBytes = 8192;
constexpr std::string_view kNoActiveSubscription = "NO_ACTIVE_SUBSCRIPTION";

TokenResult failed(ServiceFailure failure) { return failure; }

bool is_device_token(std::string_view token) {
  if (token.size() != kDeviceTokenLength) return false;
  return std::ranges::all_of(token, text::is_hex_digit);
}

// The account token's form is the service's; it only has to travel as a bearer header. A value
// the HTTP layer refuses (a line break, NUL) would fail every account call before any request,
// with no 401 to renew it, so such a token is never kept nor used.
bool is_account_token(std::string_view token) {
  if (token.empty() || token.size() > kMaxAccountTokenBytes) return false;
  for (char c : token) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x21 || byte > 0x7E) return false;
  }
  return true;
}

std::optional<std::string> open_stored_token(Engine& engine, std::string_view name) {
  return engine.with_store(
      [&](const store::StoreState& state) { return store::open_token(state.data, engine.vault_key(), name); });
}

void store_token(Engine& engine, std::string_view name, std::optional<std::string_view> token) {
  engine.with_store([&](store::StoreState& state) { store::save_token(state, engine.vault_key(), name, token); });
}

// A refusal of the device: the service's reason, NO_ACTIVE_SUBSCRIPTION also marking the
// service's servers as closed to it.
TokenResult refusal(Engine& engine, const nlohmann::json& body) {
  const std::string* reason = text_member(body, "reason");
  if (reason == nullptr) return failed(ServiceCode::kApiUnavailable);
  if (*reason == kNoActiveSubscription) {
    set_managed_access_denied(engine);
    return failed(ServiceCode::kNoActiveSubscription);
  }
  return failed(ServiceFailure::reason(*reason));
}

// The stored device token checked with the service; none when the service no longer knows it
// (then it is removed and the device logs in afresh).
asio::awaitable<std::optional<TokenResult>> check_session(Engine& engine, std::string token) {
  api::ApiRequest request;
  request.timeout = kSessionCheckTimeout;
  request.method = api::HttpMethod::kGet;
  request.path = "/auth/session";
  request.token = token;
  auto reply = co_await engine.api().api_request(std::move(request));
  if (!reply) co_return failed(ServiceCode::kApiUnavailable);
  if (is_success(reply->status)) {
    update_subscription(engine, member(reply->body, "user"));
    co_return TokenResult{ServiceToken{std::move(token)}};
  }
  if (reply->status == 401) {
    store_token(engine, kDeviceTokenName, std::nullopt);
    co_return std::nullopt;
  }
  // A lapsed subscription is told here exactly as the device login tells it.
  if (reply->status == 403) {
    const std::string* reason = text_member(reply->body, "reason");
    if (reason != nullptr && *reason == kNoActiveSubscription) co_return refusal(engine, reply->body);
  }
  co_return failed(ServiceCode::kApiUnavailable);
}

asio::awaitable<TokenResult> device_login(Engine& engine) {
  api::ApiRequest request;
  request.timeout = kDeviceLoginTimeout;
  request.method = api::HttpMethod::kPost;
  request.path = "/auth/device";
  request.body = nlohmann::json::object();
  auto reply = co_await engine.api().api_request(std::move(request));
  if (!reply) co_return failed(ServiceCode::kApiUnavailable);
  update_subscription(engine, member(reply->body, "user"));
  const nlohmann::json& ok = member(reply->body, "ok");
  if (is_success(reply->status) && ok.is_boolean() && ok.get<bool>()) {
    const std::string* token = text_member(reply->body, "token");
    if (token == nullptr || !is_device_token(*token)) co_return failed(ServiceCode::kApiUnavailable);
    store_token(engine, kDeviceTokenName, *token);
    co_return TokenResult{ServiceToken{*token}};
  }
  co_return refusal(engine, reply->body);
}

// The renewal's token, stored as the account token; none when the reply carries no usable one.
std::optional<ServiceToken> renewed_token(Engine& engine, const api::ApiReply& reply) {
  if (!is_success(reply.status)) return std::nullopt;
  const std::string* token = text_member(reply.body, "token");
  if (token == nullptr || !is_account_token(*token)) return std::nullopt;
  store_token(engine, kAccountTokenName, *token);
  return ServiceToken{*token};
}

}  // namespace

asio::awaitable<TokenResult> login_device(Engine& engine) {
  if (std::optional<std::string> stored = open_stored_token(engine, kDeviceTokenName)) {
    if (std::optional<TokenResult> checked = co_await check_session(engine, std::move(*stored))) {
      co_return std::move(*checked);
    }
  }
  co_return co_await device_login(engine);
}

asio::awaitable<TokenResult> get_access_token(Engine& engine, bool force) {
  if (!force) {
    // One kept before it was checked is renewed instead.
    std::optional<std::string> stored = open_stored_token(engine, kAccountTokenName);
    if (stored && is_account_token(*stored)) co_return TokenResult{ServiceToken{std::move(*stored)}};
  }
  auto first = co_await api::post_auth_renewal(engine.api());
  if (!first) co_return failed(ServiceCode::kApiUnavailable);
  if (is_success(first->status)) {
    if (std::optional<ServiceToken> token = renewed_token(engine, *first)) co_return TokenResult{std::move(*token)};
    co_return failed(ServiceCode::kApiUnavailable);
  }
  if (first->status == 401) {
    (void)co_await login_device(engine);  // only its effect on the service's view of the device counts
    auto second = co_await api::post_auth_renewal(engine.api());
    if (!second) co_return failed(ServiceCode::kApiUnavailable);
    if (std::optional<ServiceToken> token = renewed_token(engine, *second)) co_return TokenResult{std::move(*token)};
  }
  const std::string* reason = text_member(first->body, "reason");
  co_return reason != nullptr ? failed(ServiceFailure::reason(*reason)) : failed(ServiceCode::kApiUnavailable);
}

void update_subscription(Engine& engine, const nlohmann::json& user) {
  if (!user.is_object()) return;
  auto text_or_none = [&](std::string_view key) -> std::optional<std::string> {
    const std::string* text = text_member(user, key);
    return text != nullptr ? std::optional<std::string>(*text) : std::nullopt;
  };
  store::Subscription subscription{text_or_none("subscription"), text_or_none("subscriptionEndsAt")};
  engine.with_store([&](store::StoreState& state) {
    state.data.subscription = std::move(subscription);
    store::save_store_keeping_changes(state);
  });
}

void set_managed_access_denied(Engine& engine) {
  engine.with_store([](store::StoreState& state) {
    if (state.data.managed_access_denied) return;
    state.data.managed_access_denied = true;
    store::save_store_keeping_changes(state);
  });
}

}  // namespace zorv::engine
