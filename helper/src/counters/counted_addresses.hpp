// The server addresses whose traffic the counters count: the host routes that the mapper appended
// to the TUN inbound's excluded addresses, after its fixed entries.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ip_address.hpp"

namespace zorv::helper {

// One element of "route_exclude_address": an address only for "<IPv4>/32" or "<IPv6>/128", and
// never for the service's infrastructure entry. Network ranges have other suffixes and fail here.
std::optional<IpAddress> parse_host_route_address(const nlohmann::json& element);

// Every counted address of /inbounds/0/route_exclude_address, in document order, duplicates kept.
std::vector<IpAddress> collect_counted_addresses(const nlohmann::json& document);

// Standard texts (dotted, RFC 5952) joined by ", ": re-formatted from the parsed value, never
// copied from the document.
std::string join_addresses(const std::vector<IpAddress>& addresses);

}  // namespace zorv::helper
