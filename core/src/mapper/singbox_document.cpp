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

constexpr std::string_view kPrivateRanges[] = {"10.0.0.0/8",      "172.16.0.0/12", "192.168.0.0/16",
                                               "169.254.0.0/16",  "fc00::/7",      "fe80::/10"};

Json dns_server(std::string_view tag, std::string_view address, std::string_view name,
                const std::string& detour) {
  return {{"tag", tag},
          {"type", "https"},
          {"server", address},
          {"server_port", 443},
          {"path", "/dns-query"},
          {"tls", {{"enabled", true}, {"server_name", name}}},
          {"detour", detour}};
}

Json build_dns(const MapperParts& parts) {
  Json dns = {{"servers", Json::array({dns_server("dns-remote", kRemoteDnsAddress, kRemoteDnsName, parts.final_tag),
                                       dns_server("dns-fallback", kFallbackDnsAddress, kFallbackDnsName,
                                                  parts.final_tag)})},
              {"final", "dns-remote"},
              {"strategy", parts.ipv6 ? "prefer_ipv4" : "ipv4_only"}};
  if (!parts.ipv6) {
    // Without IPv6 in the tunnel, AAAA answers would send traffic past it.
    dns["rules"] = Json::array(
        {{{"query_type", Json::array({"AAAA"})}, {"action", "predefined"}, {"rcode", "NOERROR"}}});
  }
  return dns;
}

Json build_route_excludes(const std::vector<std::string>& extra_excludes) {
  std::vector<std::string> entries;
  entries.reserve(1 + std::size(kPrivateRanges) + extra_excludes.size());
  entries.push_back(infrastructure_host_route());
  entries.insert(entries.end(), std::begin(kPrivateRanges), std::end(kPrivateRanges));
  for (const std::string& entry : extra_excludes) {
    if (std::find(entries.begin(), entries.end(), entry) == entries.end()) entries.push_back(entry);
  }
  return entries;
}

Json build_tun_inbound(const std::vector<std::string>& extra_excludes) {
  return {{"type", "tun"},
          {"tag", "tun-in"},
          {"interface_name", kTunInterfaceName},
          {"mtu", 1500},
          {"address", Json::array({"172.19.0.1/30", "fd00:172:19::1/126"})},
          {"auto_route", true},
          {"strict_route", true},
          {"stack", "mixed"},
          {"route_exclude_address", build_route_excludes(extra_excludes)}};
}

Json build_route(const MapperParts& parts) {
  Json rules = Json::array({
      {{"action", "sniff"}},
      {{"protocol", "dns"}, {"action", "hijack-dns"}},
      {{"port", 53}, {"action", "hijack-dns"}},
      // QUIC to anything is refused so that browsers fall back to TCP through the tunnel.
      {{"network", "udp"}, {"port", 443}, {"action", "reject"}},
      {{"domain", Json::array({deployment::kApiHostPrimary, deployment::kApiHostSecondary})}, {"outbound", "direct"}},
      {{"ip_cidr", Json::array({infrastructure_host_route()})}, {"outbound", "direct"}},
      {{"ip_is_private", true}, {"outbound", "direct"}},
  });
  if (!parts.ipv6) rules.push_back({{"ip_cidr", Json::array({"::/0"})}, {"action", "reject"}});
  if (parts.block_udp) rules.push_back({{"network", Json::array({"udp"})}, {"action", "reject"}});
  return {{"auto_detect_interface", true},
          {"default_domain_resolver", {{"server", "dns-remote"}}},
          {"rules", std::move(rules)},
          {"final", parts.final_tag}};
}

}  // namespace

SingBoxConfig assemble_singbox_config(MapperParts parts) {
  SingBoxConfig document = Json::object();
  document["log"] = {{"level", "warn"}, {"timestamp", true}};
  document["dns"] = build_dns(parts);
  document["inbounds"] = Json::array({build_tun_inbound(parts.extra_excludes)});
  Json outbounds = Json::array();
  if (parts.proxy_outbound) outbounds.push_back(std::move(*parts.proxy_outbound));
  outbounds.push_back({{"type", "direct"}, {"tag", "direct"}});
  document["outbounds"] = std::move(outbounds);
  if (parts.tunnel_endpoint) document["endpoints"] = Json::array({std::move(*parts.tunnel_endpoint)});
  document["route"] = build_route(parts);
  return document;
}

}  // namespace zorv::mapper
