// The links through which the subscription is renewed: the Telegram bot with the device's
// identifier, or one of two checkout pages carrying a short-lived ticket. Pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/service_failure.hpp"
#include "result.hpp"

namespace zorv::services {

enum class RenewalChannel { kTelegram, kMirror1, kMirror2 };

// "telegram", "mirror1" or "mirror2", exactly; none otherwise.
std::optional<RenewalChannel> parse_renewal_channel(std::string_view channel);

// The language when it is one of ru, en, es, zh, ar, hi; "en" otherwise.
std::string_view renewal_language(std::string_view language);

// The identifier's bytes (hex digits of either case) in unpadded URL-safe base64: 43 characters
// for 64 digits. DEVICE_ID for an odd length or a character that is not a hex digit.
Result<std::string, api::ServiceFailure> telegram_renewal_id(std::string_view device_id);

// The bot's tg: link, then its web link, both starting "renew_<id>".
Result<std::vector<std::string>, api::ServiceFailure> telegram_renewal_urls(std::string_view device_id);

// 51 bytes: the checkout service's prefix and 48 lower-case hex digits.
bool is_checkout_ticket(std::string_view ticket);

// mirror1: "https://<checkout host>?checkout&lang=<language>#<ticket>";
// mirror2: "https://<site host>/<language>#<ticket>".
std::string checkout_url(RenewalChannel mirror, std::string_view language, std::string_view ticket);

}  // namespace zorv::services
