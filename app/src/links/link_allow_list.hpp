// Which outside links the program hands to the desktop: its checkout pages and site, its Telegram
// bot, Telegram proxy links in their normal form, and the support contact links it builds itself.
// Byte-exact and case-sensitive; pure.
#pragma once

#include <string_view>

namespace zorv::links {

// A white-space (Unicode White_Space) or control character (U+0000-U+001F, U+007F-U+009F)
// anywhere: such a link is never opened, whatever it starts with.
bool has_space_or_control(std::string_view url);

// A query value as the program writes it: unreserved characters ([A-Za-z0-9._~-]) and "%XX"
// escapes only; the empty value counts.
bool is_encoded_query_value(std::string_view value);

// The allow-list of open_url, in order: the checkout prefix, the site under "https://www." and
// "https://", the bot's tg: and web links (the name ending the text or followed by "&", or by "?"
// or "/" on the web), a proxy link equal to one of its normal forms, then the exact shapes of the
// support contact links (mailto, tg:, web, WhatsApp) with encoded values.
bool is_openable_url(std::string_view url);

}  // namespace zorv::links
