#include "counters/counted_addresses.hpp"

#include "mapper/ip_literal.hpp"
#include "mapper/server_host.hpp"

namespace zorv::helper {

std::optional<IpAddress> parse_host_route_address(const nlohmann::json& element) {
  if (!element.is_string()) return std::nullopt;
  const std::string& entry = element.get_ref<const std::string&>();
  if (entry == mapper::infrastructure_host_route()) return std::nullopt;
  const std::size_t slash = entry.find('/');
  if (slash == std::string::npos) return std::nullopt;
  const std::string_view text = std::string_view(entry).substr(0, slash);
  const std::string_view suffix = std::string_view(entry).substr(slash + 1);
  std::optional<IpAddress> address = mapper::parse_ip_literal(text);
  if (!address) return std::nullopt;
  if (suffix != (address->is_v6 ? "128" : "32")) return std::nullopt;
  return address;
}

std::vector<IpAddress> collect_counted_addresses(const nlohmann::json& document) {
  std::vector<IpAddress> addresses;
  if (!document.is_object()) return addresses;
  const auto inbounds = document.find("inbounds");
  if (inbounds == document.end() || !inbounds->is_array() || inbounds->empty()) return addresses;
  const nlohmann::json& tun = inbounds->front();
  if (!tun.is_object()) return addresses;
  const auto excludes = tun.find("route_exclude_address");
  if (excludes == tun.end() || !excludes->is_array()) return addresses;
  for (const nlohmann::json& element : *excludes) {
    if (auto address = parse_host_route_address(element)) addresses.push_back(*address);
  }
  return addresses;
}

std::string join_addresses(const std::vector<IpAddress>& addresses) {
  std::string joined;
  for (const IpAddress& address : addresses) {
    if (!joined.empty()) joined += ", ";
    joined += mapper::format_ip_text(address);
  }
  return joined;
}

}  // namespace zorv::helper
