/*
 * Checks the frame that assemble_singbox_config puts around a protocol's parts, by filling
 * MapperParts by hand and reading members of the JSON that comes back. The tests vary the IPv6 and
 * UDP flags, then the extra exclusions, then whether an outbound or an endpoint is given. No
 * protocol handler runs and no host is resolved, so a failure points at the assembly and not at a
 * mapping.
 */
#include "mapper/singbox_document.hpp"

#include <gtest/gtest.h>

#include "mapper/server_host.hpp"

namespace zorv::mapper {
namespace {

using nlohmann::json;

MapperParts proxy_parts_with(std::vector<std::string> extra, bool ipv6, bool block_udp) {
  MapperParts parts;
  parts.extra_excludes = std::move(extra);
  parts.proxy_outbound = json{{"type", "vless"}, {"tag", "proxy"}};
  parts.final_tag = "proxy";
  parts.ipv6 = ipv6;
  parts.block_udp = block_udp;
  return parts;
}

// Skips the first seven route rules, which do not depend on the flags, and returns what follows. A
// new fixed rule at the front means raising the 7; with fewer than seven rules the range would be
// invalid.
std::vector<json> tail_rules(const SingBoxConfig& document) {
  const json& rules = document.at("route").at("rules");
  return {rules.begin() + 7, rules.end()};
}

TEST(AssembleSingBoxConfig, Ipv6AndUdpDecideTheTailRulesAndDns) {
  const json v6_reject = json::parse(R"({"ip_cidr": ["::/0"], "action": "reject"})");
  const json udp_reject = json::parse(R"({"network": ["udp"], "action": "reject"})");
  struct Case {
    const char* name;
    bool ipv6;
    bool block_udp;
    std::vector<json> want_tail;
  };
  // The vectors are compared in order, so the IPv6 reject has to come before the UDP reject when
  // both apply.
  const Case cases[] = {
      {"ipv4 only, udp open", false, false, {v6_reject}},
      {"ipv4 only, udp blocked", false, true, {v6_reject, udp_reject}},
      {"ipv6, udp blocked", true, true, {udp_reject}},
      {"ipv6, udp open", true, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SingBoxConfig document = assemble_singbox_config(proxy_parts_with({"203.0.113.7/32"}, c.ipv6, c.block_udp));
    EXPECT_EQ(tail_rules(document), c.want_tail);
    EXPECT_EQ(document.at("dns").at("strategy"), c.ipv6 ? "prefer_ipv4" : "ipv4_only");
    EXPECT_EQ(document.at("dns").contains("rules"), !c.ipv6);
    EXPECT_EQ(document.at("inbounds").at(0).at("address"), json({"172.19.0.1/30", "fd00:172:19::1/126"}));
  }
}

TEST(AssembleSingBoxConfig, ExtraExclusionsAreDeduplicatedAfterTheFixedOnes) {
  const SingBoxConfig document = assemble_singbox_config(proxy_parts_with(
      {"203.0.113.7/32", "10.0.0.0/8", "203.0.113.7/32", infrastructure_host_route(), "2001:db8::1/128"}, false,
      false));
  const auto excludes = document.at("inbounds").at(0).at("route_exclude_address").get<std::vector<std::string>>();
  EXPECT_EQ(excludes,
            (std::vector<std::string>{infrastructure_host_route(), "10.0.0.0/8", "172.16.0.0/12", "192.168.0.0/16",
                                      "169.254.0.0/16", "fc00::/7", "fe80::/10", "203.0.113.7/32", "2001:db8::1/128"}));
}

TEST(AssembleSingBoxConfig, EndpointsOnlyWithAnEndpoint) {
  const SingBoxConfig with_proxy = assemble_singbox_config(proxy_parts_with({}, false, false));
  EXPECT_FALSE(with_proxy.contains("endpoints"));
  EXPECT_EQ(with_proxy.at("outbounds").size(), 2u);

  // proxy_outbound stays unset, so "direct" is the sole outbound and the endpoint's tag must reach
  // route.final and the detour of each DNS server.
  MapperParts endpoint_parts;
  endpoint_parts.tunnel_endpoint = json{{"type", "wireguard"}, {"tag", "wg-ep"}};
  endpoint_parts.final_tag = "wg-ep";
  const SingBoxConfig with_endpoint = assemble_singbox_config(std::move(endpoint_parts));
  EXPECT_EQ(with_endpoint.at("endpoints"), json::array({{{"type", "wireguard"}, {"tag", "wg-ep"}}}));
  EXPECT_EQ(with_endpoint.at("outbounds"), json::array({{{"type", "direct"}, {"tag", "direct"}}}));
  EXPECT_EQ(with_endpoint.at("route").at("final"), "wg-ep");
  for (const json& server : with_endpoint.at("dns").at("servers")) EXPECT_EQ(server.at("detour"), "wg-ep");
}

}  // namespace
}  // namespace zorv::mapper
