// The subscription's renewal links: the Telegram bot (no request), or a checkout page with a
// fresh ticket from the service.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <asio/awaitable.hpp>

#include "api/service_failure.hpp"
#include "result.hpp"

namespace zorv::engine {

class Engine;

// UNKNOWN_CHANNEL before anything else; telegram: DEVICE_ID; mirrors: the token's failure,
// API_UNAVAILABLE or CHECKOUT_TICKET_UNAVAILABLE.
asio::awaitable<Result<std::vector<std::string>, api::ServiceFailure>> fetch_renewal_urls(Engine& engine,
                                                                                          std::string channel,
                                                                                          std::string language);

}  // namespace zorv::engine
