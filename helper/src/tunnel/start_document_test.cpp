// The daemon's document path before sing-box runs: map with the daemon's resolver, add the split
// rules, then pick the counted addresses from what was written.
#include <gtest/gtest.h>

#include "counters/counter_table.hpp"
#include "mapper/map_envelope.hpp"
#include "split/app_split.hpp"
#include "sys/host_resolver.hpp"

namespace zorv::helper {
namespace {

using nlohmann::json;

// The spaces around the host and its capitals are deliberate: the look-up must get the name
// trimmed but with its case unchanged.
const json kShadowsocks = json::parse(R"({"transport":"SHADOWSOCKS","config":{"protocol":"shadowsocks",
    "method":"chacha20-ietf-poly1305","password":"ss-secret","server":{"host":" Dual.Zorv.test ","port":8388}}})");

// Follows one host name through all the steps. The fake look-up records what it is asked and
// answers with an IPv6 address first and an IPv4 address second.
TEST(StartDocument, ResolvedServerIsWrittenExcludedAndCounted) {
  std::vector<std::string> asked;
  const mapper::HostResolver resolver = [&](std::string_view host) {
    return resolve_server_host(host, [&](const std::string& name) {
      asked.push_back(name);
      return std::vector<IpAddress>{*mapper::parse_ip_literal("2001:db8::10"),
                                    *mapper::parse_ip_literal("203.0.113.10")};
    });
  };
  auto document = mapper::map_envelope(kShadowsocks, resolver);
  ASSERT_TRUE(document) << mapper::format_mapper_error(document.error());
  // One entry also proves that the mapping asked for the name only once.
  EXPECT_EQ(asked, std::vector<std::string>{"Dual.Zorv.test"});
  ASSERT_TRUE(split::apply_app_split(*document, {{"/usr/bin/firefox", false}}));

  const std::vector<IpAddress> counted = collect_counted_addresses(*document);
  // Of the two answers only the IPv4 address is counted, although the IPv6 one came first.
  ASSERT_EQ(counted.size(), 1u);
  EXPECT_EQ(join_addresses(counted), "203.0.113.10");
  EXPECT_NE(build_counter_script(counted)->find("    ip daddr { 203.0.113.10 } counter\n"), std::string::npos);
}

// An empty answer from the look-up must fail the whole mapping with the unresolved error, so no
// document comes out with a server that has no address.
TEST(StartDocument, UnresolvedNameEndsTheMapping) {
  const mapper::HostResolver resolver = [](std::string_view host) {
    return resolve_server_host(host, [](const std::string&) { return std::vector<IpAddress>{}; });
  };
  auto document = mapper::map_envelope(kShadowsocks, resolver);
  ASSERT_FALSE(document);
  EXPECT_EQ(document.error(), mapper::MapperError::unresolved());
  EXPECT_EQ(mapper::format_mapper_error(document.error()), "server address did not resolve");
}

}  // namespace
}  // namespace zorv::helper
