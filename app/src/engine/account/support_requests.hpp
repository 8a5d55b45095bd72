// The support conversation's calls: one authorised request with a single renewal after a 401, and
// the refresh of the stored copy of the conversation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "api/http_types.hpp"
#include "api/service_failure.hpp"
#include "result.hpp"

namespace zorv::engine {

class Engine;

inline constexpr std::int64_t kSupportRefreshOnDemandMs = 20'000;
inline constexpr std::int64_t kSupportRefreshBackgroundMs = 900'000;

// The reply's JSON on a 2xx; otherwise API_UNAVAILABLE, NOT_AVAILABLE, RATE_LIMITED, the service's
// reason or SUPPORT_FAILED. Without an account token the request still goes out (unauthorised);
// a first 401 renews the token and sends it once more.
asio::awaitable<Result<nlohmann::json, api::ServiceFailure>> send_support_request(
    Engine& engine, api::HttpMethod method, std::string path, std::optional<nlohmann::json> body = std::nullopt);

// Fetches the conversation unless the last answered refresh is recent (20 s on demand, 15 min in
// the background) and stores the outcome: the service's list, or loadFailed. Reports nothing.
asio::awaitable<void> refresh_support_messages(Engine& engine, bool on_demand);

}  // namespace zorv::engine
