// The nftables table that counts the tunnel's traffic to and from the server's own addresses:
// the script that creates it and the walk over its JSON listing. Pure text in, text out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "counters/counted_addresses.hpp"

namespace zorv::helper {

inline constexpr std::string_view kCounterTableName = "zorv_vpn_count";

struct CounterPair {
  std::uint64_t received = 0;  // chain "in"
  std::uint64_t sent = 0;      // chain "out"

  friend bool operator==(const CounterPair&, const CounterPair&) = default;
};

// The "nft -f -" script: chains "out" and "in" with one counter rule per address family that has
// addresses (IPv4 first). No addresses, no table: absent.
std::optional<std::string> build_counter_script(const std::vector<IpAddress>& addresses);

// Sums the counter bytes of the rules of chains "out" and "in" in the output of
// "nft -j list table inet zorv_vpn_count". Absent when the text is not one JSON value (nested at
// most 127 levels) or has no "nftables" array. Sums wrap at 64 bits.
std::optional<CounterPair> sum_counter_listing(std::string_view listing);

}  // namespace zorv::helper
