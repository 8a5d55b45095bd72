/*
 * Parses ports and literal socket addresses without any look-up. A literal needs a valid port, but
 * only the address is returned.
 */
#include "services/ip_literals.hpp"

#include "decimal.hpp"
#include "host_port.hpp"

namespace zorv::services {

std::optional<std::uint16_t> parse_port(std::string_view text) {
  const auto value = parse_decimal(text, {.plus_sign = true, .leading_zeros = true, .max_digits = 0, .max = 65535});
  if (!value) return std::nullopt;
  return static_cast<std::uint16_t>(*value);
}

std::optional<IpAddress> parse_socket_address_literal(std::string_view text) {
  const std::optional<HostPortParts> parts = split_host_port(text);
  if (!parts || !parts->port || !parse_port(*parts->port)) return std::nullopt;
  // Brackets decide the family, so an IPv6 address is accepted only inside them and an IPv4
  // address only without.
  return parts->bracketed ? mapper::parse_ipv6_literal(parts->host) : mapper::parse_ipv4_literal(parts->host);
}

}  // namespace zorv::services
