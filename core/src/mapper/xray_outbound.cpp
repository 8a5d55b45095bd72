/*
 * Maps VLESS, VMess and Trojan configs to one proxy outbound. The family is settled first, then
 * the network, then the security, because the default security depends on the family and the
 * allowed ones on both. After that the host is resolved and the credentials, TLS and transport are
 * added, each able to end the mapping with an error. The configured host text is kept beside the
 * resolved address, since the TLS name and the Host headers may still need it.
 */
#include "mapper/xray_outbound.hpp"

#include "text.hpp"

namespace zorv::mapper {
namespace {

using json::get_json_flag;
using json::get_json_int;
using json::get_json_str;
using json::get_json_str_list;

bool is_plain_tcp(std::string_view network) { return network == "tcp" || network == "raw"; }

// A missing member stays empty instead of becoming "", so the caller can supply its own default.
std::optional<std::string> lowered_str(const Json& config, std::string_view key) {
  auto found = get_json_str(config, {key});
  if (found) *found = text::to_ascii_lower(*found);
  return found;
}

// Without a protocol the caller's family stands. VLESS and VMess share one kind of config, so the
// text may switch between them: kVless with "VMess" gives kVmess. Trojan does not mix with them,
// and "trojan" under the other two is refused as XRAY/trojan.
Result<XrayFamily, MapperError> choose_family(const Json& config, XrayFamily family) {
  const std::optional<std::string> protocol = lowered_str(config, "protocol");
  if (!protocol) return family;
  if (family == XrayFamily::kTrojan) {
    if (*protocol == "trojan") return family;
    return MapperError::unsupported_transport("TROJAN/" + *protocol);
  }
  if (*protocol == "vless") return XrayFamily::kVless;
  if (*protocol == "vmess") return XrayFamily::kVmess;
  return MapperError::unsupported_transport("XRAY/" + *protocol);
}

// The default is checked like a configured value. VLESS over ws without "security" gets "reality",
// which is_security_allowed refuses for ws, so such a config has to name its security.
std::string_view default_security(XrayFamily family) {
  switch (family) {
    case XrayFamily::kVless:
      return "reality";
    case XrayFamily::kVmess:
      return "none";
    case XrayFamily::kTrojan:
      return "tls";
  }
  // Reached only by a value outside the enumerators, since each of them returns above.
  return "tls";
}

// Trojan relies on TLS to hide its password, so "none" is not open to it. Reality is for VLESS
// alone, over plain TCP or gRPC. An unknown word is refused for each family.
bool is_security_allowed(XrayFamily family, std::string_view security, std::string_view network) {
  if (security == "tls") return true;
  if (security == "none") return family != XrayFamily::kTrojan;
  if (security == "reality") {
    return family == XrayFamily::kVless && (is_plain_tcp(network) || network == "grpc");
  }
  return false;
}

std::string_view outbound_type(XrayFamily family) {
  switch (family) {
    case XrayFamily::kVless:
      return "vless";
    case XrayFamily::kVmess:
      return "vmess";
    case XrayFamily::kTrojan:
      return "trojan";
  }
  return "vless";
}

Result<Json, MapperError> build_tls(const Json& config, std::string_view security, const std::string& server_name) {
  Json tls = {{"enabled", true}, {"server_name", server_name}};
  if (security == "reality") {
    const auto public_key = get_json_str(config, {"server", "realityPublicKey"});
    if (!public_key) return MapperError::invalid_field("server.realityPublicKey");
    // Reality needs a browser-like handshake, so utls is written even without a fingerprint in the
    // config. In the plain TLS case below it appears only when one is given.
    tls["utls"] = {{"enabled", true}, {"fingerprint", get_json_str(config, {"server", "fp"}).value_or("chrome")}};
    tls["reality"] = {{"enabled", true},
                      {"public_key", *public_key},
                      {"short_id", get_json_str(config, {"server", "shortId"}).value_or("")}};
    // Returns before the insecure flag and ALPN, so those settings have no effect with reality,
    // where the public key authenticates the server.
    return tls;
  }
  tls["insecure"] = read_insecure_flag(config);
  if (auto alpn = get_json_str_list(config, {"server", "alpn"})) tls["alpn"] = std::move(*alpn);
  if (auto fingerprint = get_json_str(config, {"server", "fp"})) {
    tls["utls"] = {{"enabled", true}, {"fingerprint", std::move(*fingerprint)}};
  }
  return tls;
}

// The transport block's own object ("websocket" for ws), which must exist and name its type.
Result<const Json*, MapperError> transport_object(const Json& config, std::string_view network) {
  const std::string_view key = network == "ws" ? std::string_view("websocket") : network;
  const Json* block = json::find_at_path(config, {key});
  if (block == nullptr || !block->is_object()) return MapperError::invalid_field(key);
  // A missing type compares unequal as well, so it gives the same error as a wrong one. For ws the
  // type must be "ws", although the block is called "websocket".
  if (get_json_str(*block, {"type"}) != network) return MapperError::invalid_field(std::string(key) + ".type");
  // Points into config, so it is valid only as long as config is.
  return block;
}

// Holds a reference to the host text, so it must not outlive that string. The caller passes it as
// a temporary for one call.
struct HostFacts {
  const std::string& text;
  bool is_ip_literal;
  bool security_is_none;
};

Result<std::optional<Json>, MapperError> build_transport(const Json& config, const std::string& network,
                                                         const HostFacts& host) {
  // An empty optional is a success that needs no transport block, which is different from an
  // error.
  if (is_plain_tcp(network)) return std::optional<Json>{};
  auto found = transport_object(config, network);
  if (!found) return found.error();
  const Json& block = **found;
  Json transport = {{"type", network}};
  if (network == "ws") {
    transport["path"] = get_json_str(block, {"path"}).value_or("/");
    if (auto host_header =
            host_header_or_default(get_json_str(block, {"headers", "Host"}), host.text, host.is_ip_literal)) {
      transport["headers"] = {{"Host", std::move(*host_header)}};
    }
    // The header name matters only with early data, so it is read and written only when a size is
    // given.
    if (auto early_data = get_json_int(block, {"max_early_data"})) {
      transport["max_early_data"] = *early_data;
      transport["early_data_header_name"] =
          get_json_str(block, {"early_data_header_name"}).value_or("Sec-WebSocket-Protocol");
    }
  } else if (network == "grpc") {
    transport["service_name"] = get_json_str(block, {"service_name"}).value_or("");
  } else {
    // Only "httpupgrade" gets here, since the caller has refused other networks by now.
    transport["path"] = get_json_str(block, {"path"}).value_or("/");
    if (auto upgrade_host = upgrade_host_or_default(get_json_str(block, {"host"}), host.text, host.is_ip_literal,
                                                    host.security_is_none)) {
      transport["host"] = std::move(*upgrade_host);
    }
  }
  return std::optional<Json>{std::move(transport)};
}

}  // namespace

std::optional<std::string> host_header_or_default(std::optional<std::string> configured, const std::string& server_host,
                                                  bool host_is_ip_literal) {
  if (configured) return configured;
  if (!host_is_ip_literal) return server_host;
  return std::nullopt;
}

// The fallback to the server's name is narrower than for ws: it applies only without TLS. With TLS
// and nothing configured, no host is written, even for a name.
std::optional<std::string> upgrade_host_or_default(std::optional<std::string> configured,
                                                   const std::string& server_host, bool host_is_ip_literal,
                                                   bool security_is_none) {
  if (configured) return configured;
  if (security_is_none && !host_is_ip_literal) return server_host;
  return std::nullopt;
}

Result<MapperParts, MapperError> map_xray_outbound(const Json& config, XrayFamily family,
                                                   const HostResolver& resolve_host) {
  auto chosen = choose_family(config, family);
  if (!chosen) return chosen.error();
  family = *chosen;

  const std::string network = lowered_str(config, "network").value_or("tcp");
  // Told apart from an unknown word, which is an invalid field: XHTTP is a real transport that
  // this mapping does not carry.
  if (network == "xhttp") return MapperError::unsupported_transport("XHTTP");
  if (network != "ws" && !is_plain_tcp(network) && network != "grpc" && network != "httpupgrade") {
    return MapperError::invalid_field("network");
  }

  const std::string security = lowered_str(config, "security").value_or(std::string(default_security(family)));
  if (!is_security_allowed(family, security, network)) return MapperError::invalid_field("security");

  auto server = read_server_endpoint(config);
  if (!server) return server.error();
  const std::string& host = server->host;

  auto address = resolve_host(host);
  if (!address) return address.error();

  const bool ipv6 = get_json_flag(config, {"server", "ipv6Ready"}).value_or(false);
  const bool udp_ready = get_json_flag(config, {"server", "udpReady"}).value_or(false);
  // Tests the configured text, not the resolved address, which would always be an address and so
  // never give a default Host.
  const bool host_is_ip_literal = parse_ip_literal(host).has_value();

  Json outbound = {{"type", outbound_type(family)},
                   {"tag", kProxyTag},
                   {"server", format_ip_text(*address)},
                   {"server_port", server->port}};

  if (family == XrayFamily::kTrojan) {
    auto password = get_json_str(config, {"user", "password"});
    if (!password) return MapperError::invalid_field("user.password");
    outbound["password"] = std::move(*password);
  } else {
    auto uuid = get_json_str(config, {"user", "uuid"});
    if (!uuid) return MapperError::invalid_field("user.uuid");
    outbound["uuid"] = std::move(*uuid);
  }
  if (family == XrayFamily::kVmess) {
    outbound["security"] = get_json_str(config, {"vmessSecurity"}).value_or("auto");
    // An alter_id of 0 selects the AEAD form of VMess.
    outbound["alter_id"] = get_json_int(config, {"alterId"}).value_or(0);
  }

  if (family == XrayFamily::kVless) {
    // Missing and empty differ. Reality over plain TCP gets xtls-rprx-vision when "flow" is
    // missing or not a string, but no flow when it is an empty text. A given flow is refused
    // without TLS or over another transport such as ws, because Vision works directly on the TLS
    // stream over TCP.
    const Json* flow = json::find_at_path(config, {"flow"});
    if (flow != nullptr && flow->is_string()) {
      // The REALITY import always writes "flow", empty when the link has none: empty means no flow.
      const std::string_view given = text::trim(flow->get_ref<const std::string&>());
      if (!given.empty()) {
        if (!is_plain_tcp(network) || security == "none") return MapperError::invalid_field("flow");
        outbound["flow"] = given;
      }
    } else if (security == "reality" && is_plain_tcp(network)) {
      outbound["flow"] = "xtls-rprx-vision";
    }
    if (udp_ready) outbound["packet_encoding"] = "xudp";
  }

  if (security != "none") {
    // Uses the host as configured, so a certificate for the name still matches although "server"
    // holds an address.
    const std::string server_name = get_json_str(config, {"server", "sni"}).value_or(host);
    auto tls = build_tls(config, security, server_name);
    if (!tls) return tls.error();
    outbound["tls"] = std::move(*tls);
  }

  auto transport = build_transport(config, network, HostFacts{host, host_is_ip_literal, security == "none"});
  if (!transport) return transport.error();
  // The test looks at the optional inside the result, so plain TCP adds no member. The double star
  // unwraps the result and then the optional.
  if (*transport) outbound["transport"] = std::move(**transport);

  MapperParts parts;
  parts.extra_excludes.push_back(format_host_route(*address));
  parts.proxy_outbound = std::move(outbound);
  parts.final_tag = kProxyTag;
  // A config without udpReady has its UDP rejected, so UDP must be turned on explicitly.
  parts.block_udp = !udp_ready;
  parts.ipv6 = ipv6;
  return parts;
}

}  // namespace zorv::mapper
