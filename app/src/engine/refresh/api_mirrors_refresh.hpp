// The further API origins that the service announces, asked for at most every six hours during a
// catalogue sync. Each origin is asked directly, without the device id or the client headers.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include <asio/awaitable.hpp>

namespace zorv::engine {

class Engine;

inline constexpr std::int64_t kMirrorsRefreshIntervalMs = 21'600'000;
inline constexpr std::chrono::seconds kMirrorsRequestTimeout{10};
inline constexpr std::string_view kMirrorsPath = "/client/api-mirrors";

// Due when the origins were never refreshed or six hours ago: the origins in request order are
// asked in turn until one reply is acceptable; its list replaces the client's origins and is
// stored with the time. Without an acceptable reply nothing changes.
asio::awaitable<void> refresh_api_mirrors(Engine& engine);

}  // namespace zorv::engine
