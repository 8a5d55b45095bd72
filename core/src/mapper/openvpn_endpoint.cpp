#include "mapper/tunnel_endpoints.hpp"

#include <array>

#include "text.hpp"

namespace zorv::mapper {
namespace {

// The options of sing-box's OpenVPN client endpoint that the profile import writes (sorted).
constexpr std::array<std::string_view, 32> kEndpointOptions = {"allow_compression",
                                                               "auth",
                                                               "auth_retry",
                                                               "block_ipv6",
                                                               "compression",
                                                               "compression_lzo",
                                                               "data_ciphers",
                                                               "data_ciphers_fallback",
                                                               "explicit_exit_notify",
                                                               "fragment",
                                                               "handshake_window",
                                                               "mss_fix",
                                                               "mss_fix_disabled",
                                                               "mss_fix_mode",
                                                               "mtu",
                                                               "network",
                                                               "password",
                                                               "ping_interval",
                                                               "ping_restart",
                                                               "remote_random",
                                                               "renegotiate_bytes",
                                                               "renegotiate_disabled",
                                                               "renegotiate_interval",
                                                               "renegotiate_packets",
                                                               "route_no_pull",
                                                               "server",
                                                               "server_port",
                                                               "servers",
                                                               "tls",
                                                               "tls_timeout",
                                                               "topology",
                                                               "username"};

// The endpoint runs inside the root daemon's sing-box, so the nested objects are held to the keys
// the import writes as well: a key naming a file, a script or a detour never gets through.
constexpr std::array<std::string_view, 16> kTlsOptions = {"certificate",
                                                          "certificate_profile",
                                                          "cipher",
                                                          "client_certificate",
                                                          "client_key",
                                                          "control_wrap",
                                                          "groups",
                                                          "ns_certificate_type",
                                                          "peer_fingerprint",
                                                          "remote_certificate_eku",
                                                          "remote_certificate_ku",
                                                          "remote_certificate_tls",
                                                          "server_name",
                                                          "server_name_type",
                                                          "version_max",
                                                          "version_min"};
constexpr std::array<std::string_view, 3> kControlWrapOptions = {"direction", "key", "type"};
constexpr std::array<std::string_view, 3> kRemoteOptions = {"network", "server", "server_port"};

// Object members are kept in byte order, so the first unknown name found is the first in that order.
template <std::size_t N>
std::optional<MapperError> refuse_unknown_keys(const Json& object, const std::array<std::string_view, N>& allowed,
                                               std::string_view prefix) {
  if (!object.is_object()) return std::nullopt;
  for (const auto& [name, value] : object.items()) {
    if (text::is_one_of(name, allowed)) continue;
    return MapperError::unsupported_transport("openvpn " + std::string(prefix) + name);
  }
  return std::nullopt;
}

std::optional<MapperError> check_option_names(const Json& endpoint) {
  if (auto refused = refuse_unknown_keys(endpoint, kEndpointOptions, "")) return refused;
  if (const Json* tls = json::find_at_path(endpoint, {"tls"})) {
    if (auto refused = refuse_unknown_keys(*tls, kTlsOptions, "tls.")) return refused;
    if (const Json* wrap = json::find_at_path(*tls, {"control_wrap"})) {
      if (auto refused = refuse_unknown_keys(*wrap, kControlWrapOptions, "tls.control_wrap.")) return refused;
    }
  }
  if (const Json* servers = json::find_at_path(endpoint, {"servers"}); servers != nullptr && servers->is_array()) {
    for (const Json& remote : *servers) {
      if (auto refused = refuse_unknown_keys(remote, kRemoteOptions, "servers.")) return refused;
    }
  }
  return std::nullopt;
}

}  // namespace

Result<MapperParts, MapperError> map_openvpn_endpoint(const Json& config, const HostResolver& resolve_host) {
  const Json* found = json::find_at_path(config, {"endpoint"});
  if (found == nullptr || !found->is_object()) return MapperError::invalid_field("endpoint");
  if (found->empty()) return MapperError::invalid_field("endpoint.servers");
  if (auto refused = check_option_names(*found)) return *refused;

  Json endpoint = *found;
  MapperParts parts;
  if (const auto single = endpoint.find("server"); single != endpoint.end() && single->is_string()) {
    auto address = resolve_host(single->get_ref<const std::string&>());
    if (!address) return address.error();
    *single = format_ip_text(*address);
    parts.extra_excludes.push_back(format_host_route(*address));
  } else {
    const Json* servers = json::find_at_path(endpoint, {"servers"});
    if (servers == nullptr || !servers->is_array()) return MapperError::invalid_field("endpoint.servers");
    Json usable = Json::array();
    std::optional<MapperError> last_error;
    for (const Json& remote : *servers) {
      const Json* host = json::find_at_path(remote, {"server"});
      if (host == nullptr || !host->is_string()) return MapperError::invalid_field("endpoint.servers");
      auto address = resolve_host(host->get_ref<const std::string&>());
      // An unusable remote is skipped while another one works; in the daemon this lets a list
      // survive names that do not resolve.
      if (!address) {
        last_error = std::move(address).error();
        continue;
      }
      Json kept = remote;
      kept["server"] = format_ip_text(*address);
      usable.push_back(std::move(kept));
      parts.extra_excludes.push_back(format_host_route(*address));
    }
    if (usable.empty()) return last_error.value_or(MapperError::invalid_field("endpoint.server"));
    endpoint["servers"] = std::move(usable);
  }
  endpoint["type"] = "openvpn-client";
  endpoint["tag"] = kOpenVpnTag;

  parts.tunnel_endpoint = std::move(endpoint);
  parts.final_tag = kOpenVpnTag;
  parts.ipv6 = json::get_json_flag(config, {"server", "ipv6Ready"}).value_or(false);
  return parts;
}

}  // namespace zorv::mapper
