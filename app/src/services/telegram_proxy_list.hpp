// The service's list of Telegram proxies, read leniently into the records the page shows, and
// how long a stored list is reused. Pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/records_telegram.hpp"

namespace zorv::services {

inline constexpr std::string_view kTelegramProxyPaths[] = {"/api/telegram-proxy?limit=12", "/telegram-proxy?limit=12"};
inline constexpr std::int64_t kTelegramProxyFreshMs = 1'800'000;
inline constexpr std::size_t kMaxProxyTitleChars = 64;
inline constexpr std::string_view kDefaultProxyTitle = "Telegram proxy";

// A non-empty list fetched less than 30 minutes ago (a fetch time ahead of now counts as fresh).
bool is_proxy_list_fresh(const std::vector<store::TelegramProxy>& list, std::optional<std::int64_t> fetched_at_ms,
                         std::int64_t now_ms);

// The usable items of {"items": [{"link", "node": {"displayName", "name"}}]} in order: links that
// parse_telegram_proxy_link takes, the first of each web link, titles cut to 64 characters.
std::vector<store::TelegramProxy> read_telegram_proxies(const nlohmann::json& body);

}  // namespace zorv::services
