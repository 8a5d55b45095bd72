// The countries of user-imported servers that have none: their IPv4 addresses are sent to the
// service and the two-letter answers stored. Silent; what stays unknown is asked again next time.
#pragma once

#include <chrono>
#include <string_view>

#include <asio/awaitable.hpp>

namespace zorv::engine {

class Engine;

inline constexpr std::chrono::seconds kIpCountriesRequestTimeout{8};
inline constexpr std::string_view kIpCountriesPath = "/client/ip-countries";

// The look-ups run on the blocking pool, one after another; the store lock is held only to pick
// the candidates and to apply the answer.
asio::awaitable<void> refresh_ip_countries(Engine& engine);

}  // namespace zorv::engine
