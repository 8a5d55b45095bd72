/*
 * Turns TUIC and Shadowsocks configs into MapperParts. Both mappings read the server endpoint and
 * the required credentials first and resolve the host afterwards, so a config with a missing field
 * is refused without a lookup. The outbound then carries the resolved address, and proxy_parts
 * wraps it with the matching exclusion, the tag and the flags. The first step that fails decides
 * the error returned.
 */
#include "mapper/proxy_outbounds.hpp"

#include "text.hpp"

namespace zorv::mapper {

Json map_tls(const Json& config, const std::string& server_name) {
  Json tls = {{"enabled", true}, {"server_name", server_name}, {"insecure", read_insecure_flag(config)}};
  if (auto alpn = json::get_json_str_list(config, {"server", "alpn"})) {
    tls["alpn"] = std::move(*alpn);
  } else {
    // TUIC runs over QUIC, whose handshake needs an application protocol, so the member is written
    // even when the config has no list.
    tls["alpn"] = Json::array({"h3"});
  }
  return tls;
}

MapperParts proxy_parts(Json outbound, const IpAddress& server, const Json& config, bool block_udp) {
  MapperParts parts;
  // The server's own address must stay outside the tunnel, or the packets that carry the tunnel
  // would be routed back into it.
  parts.extra_excludes.push_back(format_host_route(server));
  parts.proxy_outbound = std::move(outbound);
  parts.final_tag = kProxyTag;
  parts.block_udp = block_udp;
  // IPv6 is opt-in: a config without the flag gets false.
  parts.ipv6 = json::get_json_flag(config, {"server", "ipv6Ready"}).value_or(false);
  return parts;
}

Result<MapperParts, MapperError> map_tuic_outbound(const Json& config, const HostResolver& resolve_host) {
  auto server = read_server_endpoint(config);
  if (!server) return server.error();
  auto uuid = json::get_json_str(config, {"user", "uuid"});
  if (!uuid) return MapperError::invalid_field("user.uuid");
  auto password = json::get_json_str(config, {"user", "password"});
  if (!password) return MapperError::invalid_field("user.password");

  // Both spellings are accepted, at the top level and under "server". Lower-casing comes before
  // the comparison, so "BBR" passes as "bbr", which is also the value when none is given.
  const std::string congestion = text::to_ascii_lower(first_string_of(config, {{"congestionControl"},
                                                                               {"congestion_control"},
                                                                               {"server", "congestionControl"},
                                                                               {"server", "congestion_control"}})
                                                          .value_or("bbr"));
  if (congestion != "bbr" && congestion != "cubic" && congestion != "new_reno") {
    return MapperError::invalid_field("congestionControl");
  }
  // The TLS name falls back to the host as configured, not to the resolved address, because a
  // certificate is normally issued for the name.
  const std::string server_name = json::get_json_str(config, {"server", "sni"}).value_or(server->host);

  auto address = resolve_host(server->host);
  if (!address) return address.error();

  Json outbound = {{"type", "tuic"},
                   {"tag", kProxyTag},
                   {"server", format_ip_text(*address)},
                   {"server_port", server->port},
                   {"uuid", std::move(*uuid)},
                   {"password", std::move(*password)},
                   {"congestion_control", congestion},
                   {"tls", map_tls(config, server_name)}};
  return proxy_parts(std::move(outbound), *address, config, false);
}

// The method and password stand at the top level here, not under "user". The method text is passed
// on as given, and no TLS block is added.
Result<MapperParts, MapperError> map_shadowsocks_outbound(const Json& config, const HostResolver& resolve_host) {
  auto server = read_server_endpoint(config);
  if (!server) return server.error();
  auto method = json::get_json_str(config, {"method"});
  if (!method) return MapperError::invalid_field("method");
  auto password = json::get_json_str(config, {"password"});
  if (!password) return MapperError::invalid_field("password");

  auto address = resolve_host(server->host);
  if (!address) return address.error();

  Json outbound = {{"type", "shadowsocks"},
                   {"tag", kProxyTag},
                   {"server", format_ip_text(*address)},
                   {"server_port", server->port},
                   {"method", std::move(*method)},
                   {"password", std::move(*password)}};
  return proxy_parts(std::move(outbound), *address, config, false);
}

}  // namespace zorv::mapper
