// IP addresses as the tunnel document writes them: strict literals in, RFC 5952 text out.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ip_address.hpp"

namespace zorv::mapper {

// Four decimal octets of at most 255, no leading zero ("010.0.0.1" is not a literal).
std::optional<IpAddress> parse_ipv4_literal(std::string_view text);
// Standard IPv6 text: hex groups, at most one "::", an optional dotted IPv4 tail; no zone, no port.
std::optional<IpAddress> parse_ipv6_literal(std::string_view text);
// IPv4 is tried first.
std::optional<IpAddress> parse_ip_literal(std::string_view text);

// Dotted decimal, or the RFC 5952 form: lower case, no leading zeros, the first longest run of two
// or more zero groups as "::", IPv4-mapped addresses with a dotted tail ("::ffff:192.0.2.1").
std::string format_ip_text(const IpAddress& address);

// The route exclusion entry of one host: the text followed by "/32" or "/128".
std::string format_host_route(const IpAddress& address);

}  // namespace zorv::mapper
