/*
 * Maps a WireGuard config, with or without AmneziaWG settings, to one endpoint with a single peer.
 * All required members are read and the amnezia object is checked before the peer's host is
 * resolved, and no later step returns an error. What follows only builds JSON, where an optional
 * member that is absent or out of range is left out or gets a default. The order of the checks
 * decides which error a config with several faults gets.
 */
#include "mapper/tunnel_endpoints.hpp"

#include <algorithm>
#include <array>

#include "host_port.hpp"
#include "text.hpp"

namespace zorv::mapper {
namespace {

constexpr std::int64_t kMinMtu = 576;
constexpr std::int64_t kMaxMtu = 65535;
constexpr std::int64_t kDefaultMtu = 1408;

// The AmneziaWG members that the import writes: counts as integers, header ranges and packet
// templates as texts. The object goes into root's sing-box as it stands, so nothing else passes.
constexpr std::array<std::string_view, 7> kAmneziaCounts = {"jc", "jmin", "jmax", "s1", "s2", "s3", "s4"};
constexpr std::array<std::string_view, 9> kAmneziaTexts = {"h1", "h2", "h3", "h4", "i1", "i2", "i3", "i4", "i5"};

// An unknown member is a feature this mapping does not carry, as with OpenVPN's options; a known
// one of the wrong kind (a nested value, a fraction, a negative count) is an invalid field.
std::optional<MapperError> check_amnezia(const Json& amnezia) {
  // Members come in byte order of their names, so of several bad ones the first by name is
  // reported.
  for (const auto& [name, value] : amnezia.items()) {
    if (text::is_one_of(name, kAmneziaCounts)) {
      // Parsed JSON text stores 4 as unsigned, -1 as signed and 1.5 as a float, so this one test
      // refuses both of the latter. An int assigned in C++ would be stored as signed and refused
      // as well.
      if (!value.is_number_unsigned()) return MapperError::invalid_field("interface.amnezia." + name);
    } else if (text::is_one_of(name, kAmneziaTexts)) {
      if (!value.is_string()) return MapperError::invalid_field("interface.amnezia." + name);
    } else {
      return MapperError::unsupported_transport("amnezia " + name);
    }
  }
  return std::nullopt;
}

// A colon marks an IPv6 address. The route must be the exact text "::/0"; the halves "::/1" and
// "8000::/1" do not count.
bool carries_ipv6(const std::vector<std::string>& addresses, const std::vector<std::string>& allowed_ips) {
  const bool has_ipv6_address = std::any_of(addresses.begin(), addresses.end(),
                                            [](const std::string& a) { return a.find(':') != std::string::npos; });
  return has_ipv6_address && std::find(allowed_ips.begin(), allowed_ips.end(), "::/0") != allowed_ips.end();
}

}  // namespace

std::optional<HostAndPort> split_peer_endpoint(std::string_view endpoint) {
  const std::optional<HostPortParts> parts = split_host_port(endpoint);
  if (!parts || !parts->port) return std::nullopt;
  const std::optional<std::uint16_t> port = parse_port_text(*parts->port);
  // Refuses ":51820" for its empty host, and port 0, which is a number but not a port that can be
  // dialled.
  if (parts->host.empty() || !port || *port == 0) return std::nullopt;
  return HostAndPort{std::string(parts->host), *port};
}

Result<MapperParts, MapperError> map_wireguard_endpoint(const Json& config, const HostResolver& resolve_host) {
  auto private_key = json::get_json_str(config, {"interface", "privateKey"});
  if (!private_key) return MapperError::invalid_field("interface.privateKey");
  std::vector<std::string> addresses = read_string_list(json::find_at_path(config, {"interface", "address"}));
  if (addresses.empty()) return MapperError::invalid_field("interface.address");
  auto public_key = json::get_json_str(config, {"peer", "publicKey"});
  if (!public_key) return MapperError::invalid_field("peer.publicKey");
  const auto endpoint_text = json::get_json_str(config, {"peer", "endpoint"});
  if (!endpoint_text) return MapperError::invalid_field("peer.endpoint");
  const std::optional<HostAndPort> endpoint = split_peer_endpoint(*endpoint_text);
  if (!endpoint) return MapperError::invalid_field("peer.endpoint");
  std::vector<std::string> allowed_ips = read_string_list(json::find_at_path(config, {"peer", "allowedIps"}));
  // No usable entry means that everything goes through the peer. An IPv6 interface address is then
  // enough to turn IPv6 on.
  if (allowed_ips.empty()) allowed_ips = {"0.0.0.0/0", "::/0"};

  const Json* amnezia = json::find_at_path(config, {"interface", "amnezia"});
  // An absent, empty or non-object value means plain WireGuard. The pointer is followed later only
  // under this flag.
  const bool carries_amnezia = amnezia != nullptr && amnezia->is_object() && !amnezia->empty();
  if (carries_amnezia) {
    if (auto refused = check_amnezia(*amnezia)) return *refused;
  }

  auto address = resolve_host(endpoint->host);
  if (!address) return address.error();

  // Must run before both lists are moved into the JSON below, after which they may no longer hold
  // their entries.
  const bool ipv6 = carries_ipv6(addresses, allowed_ips);
  Json peer = {{"address", format_ip_text(*address)},
               {"port", endpoint->port},
               {"public_key", std::move(*public_key)},
               {"allowed_ips", std::move(allowed_ips)}};
  // Zero means no keepalive in WireGuard, so it is left out, as is a negative number.
  if (const auto keepalive = json::get_json_int(config, {"peer", "persistentKeepalive"}); keepalive && *keepalive > 0) {
    peer["persistent_keepalive_interval"] = *keepalive;
  }
  if (auto preshared = json::get_json_str(config, {"peer", "presharedKey"})) {
    peer["pre_shared_key"] = std::move(*preshared);
  }

  const std::optional<std::int64_t> configured_mtu = json::get_json_int(config, {"interface", "mtu"});
  // A value outside the bounds is replaced, not refused: 576 is kept, 575 gives 1408.
  const std::int64_t mtu =
      configured_mtu && *configured_mtu >= kMinMtu && *configured_mtu <= kMaxMtu ? *configured_mtu : kDefaultMtu;
  Json endpoint_object = {{"type", "wireguard"},
                          {"tag", kWireGuardTag},
                          {"mtu", mtu},
                          {"address", std::move(addresses)},
                          {"private_key", std::move(*private_key)},
                          {"peers", Json::array({std::move(peer)})},
                          {"workers", 4}};
  if (carries_amnezia) endpoint_object["amnezia"] = *amnezia;

  // block_udp keeps its default of false, so UDP goes through the tunnel.
  MapperParts parts;
  parts.extra_excludes.push_back(format_host_route(*address));
  parts.tunnel_endpoint = std::move(endpoint_object);
  parts.final_tag = kWireGuardTag;
  parts.ipv6 = ipv6;
  return parts;
}

}  // namespace zorv::mapper
