#include "services/telegram_link.hpp"

#include <cstdint>

#include "decimal.hpp"
#include "zorv/deployment.hpp"

namespace zorv::services {
namespace {

constexpr std::string_view kAppPrefix = "tg://proxy?";
constexpr std::string_view kWebScheme = "https://";
constexpr std::string_view kWebPath = "/proxy?";
constexpr std::size_t kMaxValueBytes = 512;

std::string web_prefix() {
  return std::string(kWebScheme) + std::string(deployment::kTelegramWebHost) + std::string(kWebPath);
}

bool is_value_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '%' || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// The link is put together from these values unescaped, so nothing that could end a parameter
// or the link may pass.
bool is_valid_value(std::string_view value) {
  if (value.empty() || value.size() > kMaxValueBytes) return false;
  for (char c : value) {
    if (!is_value_byte(c)) return false;
  }
  return true;
}

bool is_valid_port(std::string_view text) {
  const auto port = parse_decimal(text, {.plus_sign = true, .leading_zeros = true, .max_digits = 0, .max = 65535});
  return port && *port != 0;
}

}  // namespace

std::optional<TelegramProxyLinks> parse_telegram_proxy_link(std::string_view text) {
  const std::string web = web_prefix();
  std::string_view query;
  if (text.starts_with(kAppPrefix)) {
    query = text.substr(kAppPrefix.size());
  } else if (text.starts_with(web)) {
    query = text.substr(web.size());
  } else {
    return std::nullopt;
  }

  std::optional<std::string_view> server;
  std::optional<std::string_view> port;
  std::optional<std::string_view> secret;
  for (std::size_t start = 0; start <= query.size();) {
    const std::size_t amp = query.find('&', start);
    const std::string_view parameter = query.substr(start, amp == std::string_view::npos ? query.npos : amp - start);
    start = amp == std::string_view::npos ? query.size() + 1 : amp + 1;
    const std::size_t equals = parameter.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view name = parameter.substr(0, equals);
    const std::string_view value = parameter.substr(equals + 1);
    if (name == "server") {
      server = value;
    } else if (name == "port") {
      port = value;
    } else if (name == "secret") {
      secret = value;
    }
  }
  if (!server || !port || !secret) return std::nullopt;
  if (!is_valid_value(*server) || !is_valid_value(*secret) || !is_valid_port(*port)) return std::nullopt;

  std::string normal = "server=";
  normal += *server;
  normal += "&port=";
  normal += *port;
  normal += "&secret=";
  normal += *secret;
  return TelegramProxyLinks{std::string(kAppPrefix) + normal, web + normal};
}

}  // namespace zorv::services
