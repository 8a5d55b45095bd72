// IP address literals as the service's replies and the endpoint labels write them. Pure parsing:
// no name is ever looked up here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorv::services {

struct IpAddress {
  bool is_v4 = false;
  std::string text;  // dotted decimal for IPv4, the canonical form for IPv6

  friend bool operator==(const IpAddress&, const IpAddress&) = default;
};

// The whole text is one IPv4 address (four decimal octets) or one IPv6 address (no zone, no
// brackets).
std::optional<IpAddress> parse_ip_address(std::string_view text);
inline bool is_ip_address_literal(std::string_view text) { return parse_ip_address(text).has_value(); }

// A socket address written as a literal: "IPv4:port" or "[IPv6]:port", the port 0 to 65535.
std::optional<IpAddress> parse_socket_address_literal(std::string_view text);

// 0 to 65535 in decimal digits with an optional leading "+", as the system's host-and-port
// parsing reads a port.
std::optional<std::uint16_t> parse_port(std::string_view text);

}  // namespace zorv::services
