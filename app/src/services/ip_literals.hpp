// IP address literals as the service's replies and the endpoint labels write them. Pure parsing:
// no name is ever looked up here. The literal itself is read by the tunnel document's parser, so
// the app and the daemon agree on what counts as an address.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "ip_address.hpp"
#include "mapper/ip_literal.hpp"

namespace zorv::services {

// The whole text is one IPv4 address (four decimal octets, no leading zeros) or one IPv6 address
// (no zone, no brackets).
inline bool is_ip_address_literal(std::string_view text) { return mapper::parse_ip_literal(text).has_value(); }

// A socket address written as a literal: "IPv4:port" or "[IPv6]:port", the port 0 to 65535.
std::optional<IpAddress> parse_socket_address_literal(std::string_view text);

// 0 to 65535 in decimal digits with an optional leading "+", as the system's host-and-port
// parsing reads a port.
std::optional<std::uint16_t> parse_port(std::string_view text);

}  // namespace zorv::services
