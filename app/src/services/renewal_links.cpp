/*
 * Turns a device identifier into Telegram links and a checkout ticket into a web address. On the
 * Telegram side the hex identifier is decoded, encoded again for URLs and placed after "renew_" in
 * both links; a decoding failure is passed on unchanged. checkout_url joins its arguments without
 * checking them, so the ticket and the language have to be checked beforehand.
 */
#include "services/renewal_links.hpp"

#include <algorithm>
#include <array>

#include "services/request_codes.hpp"
#include "store/base64.hpp"
#include "text.hpp"
#include "zorv/deployment.hpp"

namespace zorv::services {
namespace {

constexpr std::array<std::string_view, 6> kRenewalLanguages = {"ru", "en", "es", "zh", "ar", "hi"};
constexpr std::size_t kTicketHexDigits = 48;

}  // namespace

std::optional<RenewalChannel> parse_renewal_channel(std::string_view channel) {
  if (channel == "telegram") return RenewalChannel::kTelegram;
  if (channel == "mirror1") return RenewalChannel::kMirror1;
  if (channel == "mirror2") return RenewalChannel::kMirror2;
  return std::nullopt;
}

std::string_view renewal_language(std::string_view language) {
  const bool known = std::ranges::find(kRenewalLanguages, language) != kRenewalLanguages.end();
  // A known language is returned as a view of the caller's own text, so that text must outlive the
  // result.
  return known ? language : "en";
}

Result<std::string, api::ServiceFailure> telegram_renewal_id(std::string_view device_id) {
  // An even length keeps device_id[at + 1] in range on the last round of the loop.
  if (device_id.size() % 2 != 0) return api::ServiceFailure{RequestCode::kDeviceId};
  store::Bytes bytes;
  bytes.reserve(device_id.size() / 2);
  for (std::size_t at = 0; at < device_id.size(); at += 2) {
    const int high = text::hex_digit_value(device_id[at]);
    const int low = text::hex_digit_value(device_id[at + 1]);
    if (high < 0 || low < 0) return api::ServiceFailure{RequestCode::kDeviceId};
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  std::string id = store::encode_base64(bytes);
  std::ranges::replace(id, '+', '-');
  std::ranges::replace(id, '/', '_');
  // 32 bytes encode to 44 characters, the last one "=", which leaves 43.
  id.erase(id.find_last_not_of('=') + 1);
  return id;
}

Result<std::vector<std::string>, api::ServiceFailure> telegram_renewal_urls(std::string_view device_id) {
  auto id = telegram_renewal_id(device_id);
  if (!id) return id.error();
  const std::string bot{deployment::kTelegramBot};
  return std::vector<std::string>{
      "tg://resolve?domain=" + bot + "&start=renew_" + *id,
      "https://" + std::string(deployment::kTelegramWebHost) + "/" + bot + "?start=renew_" + *id,
  };
}

bool is_checkout_ticket(std::string_view ticket) {
  const std::string_view prefix = deployment::kCheckoutTicketPrefix;
  if (ticket.size() != prefix.size() + kTicketHexDigits || !ticket.starts_with(prefix)) return false;
  // Comparing with the lower-cased character refuses A to F, which are hex digits too.
  return std::ranges::all_of(ticket.substr(prefix.size()),
                             [](char c) { return text::is_hex_digit(c) && text::to_ascii_lower(c) == c; });
}

std::string checkout_url(RenewalChannel mirror, std::string_view language, std::string_view ticket) {
  // Any channel but kMirror1 gets the site form below. In both forms the ticket follows "#", a
  // part browsers do not send in the request.
  if (mirror == RenewalChannel::kMirror1) {
    return "https://" + std::string(deployment::kCheckoutHost) + "?checkout&lang=" + std::string(language) + "#" +
           std::string(ticket);
  }
  return "https://" + std::string(deployment::kSiteHost) + "/" + std::string(language) + "#" + std::string(ticket);
}

}  // namespace zorv::services
