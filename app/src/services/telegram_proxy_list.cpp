#include "services/telegram_proxy_list.hpp"

#include <algorithm>

#include "services/reply_members.hpp"
#include "services/telegram_link.hpp"
#include "text.hpp"

namespace zorv::services {
namespace {

std::string proxy_title(const nlohmann::json& item) {
  const nlohmann::json& node = member(item, "node");
  const std::string* title = text_member(node, "displayName");
  if (title == nullptr) title = text_member(node, "name");
  return std::string(title == nullptr ? kDefaultProxyTitle : text::cut_scalars(*title, kMaxProxyTitleChars));
}

}  // namespace

bool is_proxy_list_fresh(const std::vector<store::TelegramProxy>& list, std::optional<std::int64_t> fetched_at_ms,
                         std::int64_t now_ms) {
  if (list.empty() || !fetched_at_ms) return false;
  std::int64_t age = 0;
  // An age that does not fit is a fetch far in the past (the clock reads far ahead of it).
  if (__builtin_sub_overflow(now_ms, *fetched_at_ms, &age)) return now_ms < *fetched_at_ms;
  return age < kTelegramProxyFreshMs;
}

std::vector<store::TelegramProxy> read_telegram_proxies(const nlohmann::json& body) {
  std::vector<store::TelegramProxy> proxies;
  const nlohmann::json& items = member(body, "items");
  if (!items.is_array()) return proxies;
  for (const nlohmann::json& item : items) {
    const std::string* link = text_member(item, "link");
    if (link == nullptr) continue;
    auto links = parse_telegram_proxy_link(*link);
    if (!links) continue;
    const bool known = std::ranges::any_of(proxies, [&](const auto& p) { return p.web_url == links->web_url; });
    if (known) continue;
    proxies.push_back({proxy_title(item), std::move(links->telegram_url), std::move(links->web_url)});
  }
  return proxies;
}

}  // namespace zorv::services
