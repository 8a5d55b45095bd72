// The available connections ("routes"): the service's nodes with tier, address, name and lowest
// healthy latency, kept whole in the store. Silent: a failed or unusable reply changes nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <asio/awaitable.hpp>

namespace zorv::engine {

class Engine;

inline constexpr std::int64_t kRoutesFreshnessMs = 600'000;
inline constexpr std::chrono::seconds kRoutesRequestTimeout{20};
inline constexpr std::string_view kRoutesPath = "/connections/available?all=1";

// Asks when forced or when the routes are 600 s old or missing; `token` travels as the bearer.
asio::awaitable<void> refresh_routes(Engine& engine, std::optional<std::string> token, bool force);

}  // namespace zorv::engine
