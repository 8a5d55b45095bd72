// Value checks of WireGuard configuration files: keys, addresses and the peer's endpoint.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorv::importer {

// The padded standard base64 form of 32 bytes: 44 characters, the 43rd one of the 16 that leave
// no stray bits, the 44th "=". URL-safe and unpadded forms are refused.
bool is_wireguard_key(std::string_view text);

// An IPv4 or IPv6 address with an optional prefix length of digits only (<= 32 or <= 128).
bool is_ip_or_cidr(std::string_view text);

struct WireguardEndpoint {
  std::string host;  // without brackets
  std::uint16_t port = 0;
};

// "host:port" or "[v6]:port"; an IPv6 address without brackets is refused. The port may carry a
// "+" and must not be 0.
std::optional<WireguardEndpoint> parse_wireguard_endpoint(std::string_view value);

}  // namespace zorv::importer
