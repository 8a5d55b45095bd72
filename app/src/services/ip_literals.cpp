#include "services/ip_literals.hpp"

#include "decimal.hpp"

namespace zorv::services {

std::optional<std::uint16_t> parse_port(std::string_view text) {
  const auto value = parse_decimal(text, {.plus_sign = true, .leading_zeros = true, .max_digits = 0, .max = 65535});
  if (!value) return std::nullopt;
  return static_cast<std::uint16_t>(*value);
}

std::optional<IpAddress> parse_socket_address_literal(std::string_view text) {
  if (text.starts_with('[')) {
    const std::size_t close = text.find("]:");
    if (close == std::string_view::npos || !parse_port(text.substr(close + 2))) return std::nullopt;
    return mapper::parse_ipv6_literal(text.substr(1, close - 1));
  }
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || !parse_port(text.substr(colon + 1))) return std::nullopt;
  return mapper::parse_ipv4_literal(text.substr(0, colon));
}

}  // namespace zorv::services
