/*
 * Decides whether a URL may be opened, by matching it against a short list of forms built from the
 * deployment constants. is_openable_url first refuses white space and control characters, then
 * accepts a URL as soon as one form fits. Some forms fix only the beginning, while the proxy and
 * support links are checked to their last character.
 */
#include "links/link_allow_list.hpp"

#include <initializer_list>
#include <optional>
#include <string>

#include "links/support_contact_links.hpp"
#include "services/telegram_link.hpp"
#include "text.hpp"
#include "zorv/deployment.hpp"

namespace zorv::links {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kTelegramResolve = "tg://resolve?domain=";

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

std::string joined(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view part : parts) out += part;
  return out;
}

// The rest of `url` after `prefix`, or none when it does not start with it.
std::optional<std::string_view> after(std::string_view url, std::string_view prefix) {
  if (!url.starts_with(prefix)) return std::nullopt;
  return url.substr(prefix.size());
}

// Nothing, or `follower` and anything after it: a name that merely begins another name fails.
bool ends_name(std::string_view rest, std::string_view followers) {
  return rest.empty() || followers.find(rest.front()) != std::string_view::npos;
}

// "<prefix><key>=<value>" and nothing else.
bool is_one_value_link(std::string_view url, std::string_view prefix_and_key) {
  const auto value = after(url, prefix_and_key);
  return value && is_encoded_query_value(*value);
}

// The two forms allow different characters after the bot's name: "&" where the name is a query
// value, "?" or "/" where it is a path. Any other character there means a longer name, and the
// link fails.
bool is_bot_link(std::string_view url) {
  if (auto rest = after(url, joined({kTelegramResolve, deployment::kTelegramBot}))) return ends_name(*rest, "&");
  if (auto rest = after(url, joined({"https://", deployment::kTelegramWebHost, "/", deployment::kTelegramBot}))) {
    return ends_name(*rest, "?/");
  }
  return false;
}

// Parsing alone is not enough: the URL must equal one of the two links the parser returns, so
// another spelling of the same proxy is refused.
bool is_normal_proxy_link(std::string_view url) {
  const auto links = services::parse_telegram_proxy_link(url);
  return links && (url == links->telegram_url || url == links->web_url);
}

bool is_support_mail_link(std::string_view url) {
  const auto rest = after(url, joined({"mailto:", deployment::kSupportEmail, "?subject="}));
  if (!rest) return false;
  // The first "&body=" divides subject from body, and each part is checked by itself. Either may
  // be empty, but the separator must be there.
  const std::size_t body = rest->find("&body=");
  return body != std::string_view::npos && is_encoded_query_value(rest->substr(0, body)) &&
         is_encoded_query_value(rest->substr(body + "&body="sv.size()));
}

bool is_support_contact_link(std::string_view url) {
  return is_support_mail_link(url) ||
         is_one_value_link(url, joined({kTelegramResolve, deployment::kSupportTelegramUser, "&text="})) ||
         is_one_value_link(url, joined({"https://", deployment::kTelegramWebHost, "/", deployment::kSupportTelegramUser,
                                        "?text="})) ||
         is_one_value_link(url,
                           joined({"https://", deployment::kWhatsappHost, "/", deployment::kSupportPhone, "?text="}));
}

}  // namespace

bool has_space_or_control(std::string_view url) {
  for (std::size_t at = 0; at < url.size();) {
    const text::ScalarAt scalar = text::decode_scalar_at(url, at);
    // Decoded scalar by scalar, as some white space and the controls from 0x80 to 0x9F take more
    // than one byte in UTF-8.
    if (text::is_white_space(scalar.value) || is_control(scalar.value)) return true;
    at += scalar.size;
  }
  return false;
}

bool is_encoded_query_value(std::string_view value) {
  for (std::size_t at = 0; at < value.size(); ++at) {
    if (is_url_unreserved(value[at])) continue;
    // Both digits must lie inside the value: for "%4" at + 2 is 2, equal to the size, so it fails;
    // for "%41" it is 2 of 3 and passes. An empty value is accepted.
    if (value[at] != '%' || at + 2 >= value.size() || text::hex_digit_value(value[at + 1]) < 0 ||
        text::hex_digit_value(value[at + 2]) < 0) {
      return false;
    }
    // Skips the two digits; the loop's own step passes the percent sign.
    at += 2;
  }
  return true;
}

bool is_openable_url(std::string_view url) {
  if (has_space_or_control(url)) return false;
  // The "?" or "/" after each host is part of the prefix, so a longer host name that merely begins
  // the same way does not match.
  return url.starts_with(joined({"https://", deployment::kCheckoutHost, "?"})) ||
         url.starts_with(joined({"https://www.", deployment::kSiteHost, "/"})) ||
         url.starts_with(joined({"https://", deployment::kSiteHost, "/"})) || is_bot_link(url) ||
         is_normal_proxy_link(url) || is_support_contact_link(url);
}

}  // namespace zorv::links
