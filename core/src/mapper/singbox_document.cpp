/*
 * Builds the complete sing-box configuration from the parts a protocol mapper hands over. A
 * skeleton with everything common to all payloads is built on first use and copied on each call;
 * the copy then gets the DNS detour and strategy, the extra route excludes, the proxy outbound or
 * tunnel endpoint, and the closing route rules. The parts are taken by value and moved from piece
 * by piece, so the order of steps in assemble_singbox_config matters.
 */
#include "mapper/singbox_document.hpp"

#include <algorithm>

#include "mapper/server_host.hpp"
#include "zorv/deployment.hpp"

namespace zorv::mapper {
namespace {

using Json = nlohmann::json;

// The published DNS-over-HTTPS names of the two public resolvers.
constexpr std::string_view kRemoteDnsAddress = "1.1.1.1";
constexpr std::string_view kRemoteDnsName = "cloudflare-dns.com";
constexpr std::string_view kFallbackDnsAddress = "8.8.8.8";
constexpr std::string_view kFallbackDnsName = "dns.google";

constexpr std::string_view kPrivateRanges[] = {"10.0.0.0/8",     "172.16.0.0/12", "192.168.0.0/16",
                                               "169.254.0.0/16", "fc00::/7",      "fe80::/10"};

// The server is given by address, so reaching a resolver needs no look-up of its own; the name
// serves the TLS handshake.
Json dns_server(std::string_view tag, std::string_view address, std::string_view name) {
  return {{"tag", tag},         {"type", "https"},      {"server", address},
          {"server_port", 443}, {"path", "/dns-query"}, {"tls", {{"enabled", true}, {"server_name", name}}}};
}

Json build_tun_inbound() {
  // Json::array makes sure that a one-element list stays a JSON array. The infrastructure route is
  // excluded here and also sent to "direct" by a fixed rule.
  Json excludes = Json::array({infrastructure_host_route()});
  for (std::string_view range : kPrivateRanges) excludes.push_back(range);
  return {{"type", "tun"},
          {"tag", "tun-in"},
          {"interface_name", kTunInterfaceName},
          {"mtu", 1500},
          {"address", Json::array({"172.19.0.1/30", "fd00:172:19::1/126"})},
          {"auto_route", true},
          {"strict_route", true},
          {"stack", "mixed"},
          {"route_exclude_address", std::move(excludes)}};
}

Json build_fixed_rules() {
  // Rules are tried in order. Sniffing comes first because the "protocol" rule after it depends on
  // what was sniffed, and the QUIC refusal stands before the direct rules, so it also covers the
  // API hosts.
  return Json::array({
      {{"action", "sniff"}},
      {{"protocol", "dns"}, {"action", "hijack-dns"}},
      {{"port", 53}, {"action", "hijack-dns"}},
      // QUIC is refused everywhere so that browsers fall back to TCP through the tunnel.
      {{"network", "udp"}, {"port", 443}, {"action", "reject"}},
      {{"domain", Json::array({deployment::kApiHostPrimary, deployment::kApiHostSecondary})}, {"outbound", "direct"}},
      {{"ip_cidr", Json::array({infrastructure_host_route()})}, {"outbound", "direct"}},
      {{"ip_is_private", true}, {"outbound", "direct"}},
  });
}

// Everything that does not depend on the payload, built once: copying a finished tree costs far
// less than building it again from nested initializer lists on every call.
const Json& document_skeleton() {
  static const Json skeleton = {
      {"log", {{"level", "warn"}, {"timestamp", true}}},
      {"dns",
       {{"servers", Json::array({dns_server("dns-remote", kRemoteDnsAddress, kRemoteDnsName),
                                 dns_server("dns-fallback", kFallbackDnsAddress, kFallbackDnsName)})},
        {"final", "dns-remote"}}},
      {"inbounds", Json::array({build_tun_inbound()})},
      {"outbounds", Json::array({{{"type", "direct"}, {"tag", "direct"}}})},
      {"route",
       {{"auto_detect_interface", true},
        {"default_domain_resolver", {{"server", "dns-remote"}}},
        {"rules", build_fixed_rules()}}},
  };
  return skeleton;
}

// Appended after the fixed entries; an entry already listed (fixed or extra) is skipped.
void add_route_excludes(Json& excludes, std::vector<std::string>& extra_excludes) {
  for (std::string& entry : extra_excludes) {
    // The search runs over the growing list, so a repeat within the extras is caught as well.
    // Entries are compared as text: two spellings of one range both stay. get_ref throws on a
    // non-string, so the list must hold strings only.
    const bool is_listed = std::any_of(excludes.begin(), excludes.end(), [&entry](const Json& listed) {
      return listed.get_ref<const std::string&>() == entry;
    });
    if (!is_listed) excludes.push_back(std::move(entry));
  }
}

}  // namespace

SingBoxConfig assemble_singbox_config(MapperParts parts) {
  SingBoxConfig document = document_skeleton();

  Json& dns = document["dns"];
  // DNS queries leave through the same outbound as the traffic. This reads final_tag and must stay
  // ahead of the move into route["final"] below.
  for (Json& server : dns["servers"]) server["detour"] = parts.final_tag;
  dns["strategy"] = parts.ipv6 ? "prefer_ipv4" : "ipv4_only";
  if (!parts.ipv6) {
    // Without IPv6 in the tunnel, AAAA answers would send traffic past it.
    dns["rules"] =
        Json::array({{{"query_type", Json::array({"AAAA"})}, {"action", "predefined"}, {"rcode", "NOERROR"}}});
  }

  add_route_excludes(document["inbounds"][0]["route_exclude_address"], parts.extra_excludes);

  Json& outbounds = document["outbounds"];
  // The proxy goes in front of "direct"; both this and the endpoint are optional, and without an
  // endpoint the "endpoints" key is absent.
  if (parts.proxy_outbound) outbounds.insert(outbounds.begin(), std::move(*parts.proxy_outbound));
  if (parts.tunnel_endpoint) document["endpoints"] = Json::array({std::move(*parts.tunnel_endpoint)});

  Json& route = document["route"];
  Json& rules = route["rules"];
  // Appended after the fixed rules, so private IPv6 ranges have already gone to "direct" by the
  // time "::/0" rejects the rest.
  if (!parts.ipv6) rules.push_back({{"ip_cidr", Json::array({"::/0"})}, {"action", "reject"}});
  if (parts.block_udp) rules.push_back({{"network", Json::array({"udp"})}, {"action", "reject"}});
  route["final"] = std::move(parts.final_tag);
  return document;
}

}  // namespace zorv::mapper
