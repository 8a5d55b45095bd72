// The links through which a user with a renewal problem writes to support (e-mail, Telegram,
// WhatsApp), the message carrying the device identifier. Pure.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "api/service_failure.hpp"
#include "result.hpp"

namespace zorv::links {

// The unreserved characters of RFC 3986: ASCII letters, digits and "-._~".
bool is_url_unreserved(char c);

// Every byte but ASCII letters, digits and "-._~" as "%XX" (upper-case hex).
std::string percent_encode_unreserved(std::string_view text);

// trim(prefix) "\n\nDevice ID: " device_id, then "\n\n" trim(text) when that is not empty.
std::string support_contact_message(std::string_view device_id, std::string_view text, std::string_view prefix);

struct SupportContactRequest {
  std::string_view channel;  // "telegram", "whatsapp" or "email", exactly
  std::string_view text;
  std::string_view prefix;
  std::string_view subject;  // e-mail only
};

// The links to try in order: telegram gives the tg: link, then the web one. DEVICE_ID for an
// empty identifier, UNKNOWN_CHANNEL for any other channel.
Result<std::vector<std::string>, api::ServiceFailure> build_renewal_support_urls(std::string_view device_id,
                                                                                 const SupportContactRequest& request);

}  // namespace zorv::links
