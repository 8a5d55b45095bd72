// Readers for the Hysteria2 link options that no other link has: port lists with ranges, the port
// hop interval and the bandwidth texts. They report failure as absent; the handler names the field.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::importer {

// Entries "n" or "n-m" in canonical decimal ("00443" becomes "443", "443-443" becomes "443").
using PortList = std::vector<std::string>;

// Appends the entries of a comma-separated list to `ports`, skipping entries already there.
// Absent on any bad piece: empty, a sign, more than one "-", a port out of 1..65535, a range
// running backwards. `ports` may be partly extended when the answer is absent.
[[nodiscard]] bool append_port_list(std::string_view text, PortList& ports);

// The first port of an entry: the number before its "-".
std::uint16_t first_port_of(std::string_view entry);

// True when the entry is a range of two different ports.
bool is_port_range(std::string_view entry);

// "30", "30s" or "30S" (trimmed), 5 to 3600 seconds.
std::optional<std::uint32_t> parse_hop_interval(std::string_view text);

// "100", "100mbps", "100 Mbps" (trimmed, any case): up to six digits. Anything else is absent.
std::optional<std::uint32_t> parse_mbps(std::optional<std::string_view> text);

}  // namespace zorv::importer
