// The Telegram proxies the service offers: the last good list is stored and reused for 30
// minutes; the service never makes the request fail.
#pragma once

#include <vector>

#include <asio/awaitable.hpp>

#include "store/records_telegram.hpp"

namespace zorv::engine {

class Engine;

// The stored list while fresh (unless forced); otherwise the first 2xx of the two paths, stored
// with the time when it holds a usable item. Anything less answers the stored list unchanged.
asio::awaitable<std::vector<store::TelegramProxy>> load_telegram_proxies(Engine& engine, bool force);

}  // namespace zorv::engine
