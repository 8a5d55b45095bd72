// Kept in engine/, not account/: reports/ and refresh/, below account/, ask for tokens as well.
// The service's two tokens, both sealed in the store: "vpn", the device token of the device login
// (the catalogue and routes use it), and "account", the account token of the renewal (the account
// calls, support, attempt reports and session results use it).
//
// Token texts never reach a log, a failure text or the page: failures carry only a code.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include <asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "api/service_failure.hpp"
#include "result.hpp"

namespace zorv::engine {

class Engine;

inline constexpr std::string_view kDeviceTokenName = "vpn";
inline constexpr std::string_view kAccountTokenName = "account";
inline constexpr std::chrono::seconds kSessionCheckTimeout{15};
inline constexpr std::chrono::seconds kDeviceLoginTimeout{25};

struct ServiceToken {
  std::string text;
};

// The token, or API_UNAVAILABLE, NO_ACTIVE_SUBSCRIPTION or the service's refusal reason.
using TokenResult = Result<ServiceToken, api::ServiceFailure>;

// A valid device token: the stored one when "/auth/session" accepts it (a 401 removes it), else a
// fresh one from "/auth/device". Every reply's "user" updates the subscription.
asio::awaitable<TokenResult> login_device(Engine& engine);

// The account token: the stored one unless `force` (callers force after the service answered 401
// to it), else a renewal; a renewal answered 401 logs the device in and renews once more.
asio::awaitable<TokenResult> get_access_token(Engine& engine, bool force);

// From the "user" member of a reply: plan and end are replaced together, so a member missing one
// clears it. Anything but an object changes nothing.
void update_subscription(Engine& engine, const nlohmann::json& user);

// The service has refused the device its own servers; saved only when it changes.
void set_managed_access_denied(Engine& engine);

}  // namespace zorv::engine
