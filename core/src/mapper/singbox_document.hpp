// The common part of every tunnel document: TUN inbound, DNS over HTTPS through the tunnel, the
// route rules and the excluded addresses, around one protocol outbound or endpoint.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zorv::mapper {

// A sing-box configuration. Objects are std::map inside, so the document is always written with
// its keys in byte order, whatever order they were inserted in.
using SingBoxConfig = nlohmann::json;

inline constexpr std::string_view kTunInterfaceName = "zorv-tun";
inline constexpr std::string_view kProxyTag = "proxy";
inline constexpr std::string_view kWireGuardTag = "wg-ep";
inline constexpr std::string_view kOpenVpnTag = "ovpn-ep";

// What a protocol handler hands over. Exactly one of proxy_outbound and tunnel_endpoint is set.
struct MapperParts {
  std::vector<std::string> extra_excludes;  // the server address(es) as "/32" or "/128" entries
  std::optional<nlohmann::json> proxy_outbound;
  std::optional<nlohmann::json> tunnel_endpoint;
  std::string final_tag;  // the tag that carries all tunnelled traffic
  bool block_udp = false;
  bool ipv6 = false;
};

SingBoxConfig assemble_singbox_config(MapperParts parts);

}  // namespace zorv::mapper
