// An IP address as its octets: what the system resolver answers and the tunnel document writes.
// Its text, both ways, is the mapper's (mapper/ip_literal.hpp).
#pragma once

#include <array>
#include <cstdint>

namespace zorv {

struct IpAddress {
  bool is_v6 = false;
  std::array<std::uint8_t, 16> octets{};  // an IPv4 address uses the first four

  static constexpr IpAddress v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    IpAddress address;
    address.octets = {a, b, c, d};
    return address;
  }
  static constexpr IpAddress v6(const std::array<std::uint8_t, 16>& octets) {
    IpAddress address;
    address.is_v6 = true;
    address.octets = octets;
    return address;
  }

  friend bool operator==(const IpAddress&, const IpAddress&) = default;
};

}  // namespace zorv
