/*
 * Runs WireGuard and OpenVPN configs through the whole mapping and compares the finished document,
 * or the error, with a table of cases. The WireGuard tests and the OpenVPN success cases mostly
 * merge a small change over a minimal valid config, so a case shows just what differs from it. The
 * results are read from the endpoint object, the exclusion list and the DNS section, because the
 * intermediate MapperParts are not visible at this level.
 */
#include "mapper/tunnel_endpoints.hpp"

#include <gtest/gtest.h>

#include "mapper/mapper_test_support.hpp"

namespace zorv::mapper {
namespace {

using nlohmann::json;
using testing::endpoint_of;
using testing::error_of;
using testing::excludes_of;
using testing::map_config;
using testing::merged;

// The smallest WireGuard config that maps: two keys, an interface address and a peer endpoint.
// MTU, allowed addresses, keepalive, preshared key and amnezia are absent, so their defaults apply
// unless a case sets them.
const json kWireGuardBase = json::parse(R"({"interface": {"privateKey": "priv", "address": "10.8.0.2/32"},
                                            "peer": {"publicKey": "pub", "endpoint": "203.0.113.5:51820"}})");

// The mapping stops at the first bad member, so a case must leave everything that is read earlier
// valid. A null in the changes stands for a missing member.
TEST(MapWireGuardEndpoint, Refusals) {
  struct Case {
    const char* name;
    json changes;
    MapperError want;
  };
  // The address " , " is not empty text but holds no entry, and a list of numbers holds no string,
  // so both count as no address. The peer endpoint cases fail while it is split, except
  // "[[]:51820": that one passes the split and is refused when the host is resolved, hence
  // server.host instead of peer.endpoint.
  const Case cases[] = {
      {"no private key",
       {{"interface", {{"privateKey", nullptr}}}},
       MapperError::invalid_field("interface.privateKey")},
      {"no address", {{"interface", {{"address", " , "}}}}, MapperError::invalid_field("interface.address")},
      {"address list of numbers",
       {{"interface", {{"address", {1, 2}}}}},
       MapperError::invalid_field("interface.address")},
      {"no public key", {{"peer", {{"publicKey", nullptr}}}}, MapperError::invalid_field("peer.publicKey")},
      {"no endpoint", {{"peer", {{"endpoint", nullptr}}}}, MapperError::invalid_field("peer.endpoint")},
      {"no port", {{"peer", {{"endpoint", "203.0.113.5"}}}}, MapperError::invalid_field("peer.endpoint")},
      {"port 0", {{"peer", {{"endpoint", "203.0.113.5:0"}}}}, MapperError::invalid_field("peer.endpoint")},
      {"port 65536", {{"peer", {{"endpoint", "203.0.113.5:65536"}}}}, MapperError::invalid_field("peer.endpoint")},
      {"empty host", {{"peer", {{"endpoint", ":51820"}}}}, MapperError::invalid_field("peer.endpoint")},
      {"bracket not closed",
       {{"peer", {{"endpoint", "[2001:db8::1:51820"}}}},
       MapperError::invalid_field("peer.endpoint")},
      {"bracket without port",
       {{"peer", {{"endpoint", "[2001:db8::1]"}}}},
       MapperError::invalid_field("peer.endpoint")},
      {"empty brackets", {{"peer", {{"endpoint", "[]:51820"}}}}, MapperError::invalid_field("peer.endpoint")},
      {"brackets only host", {{"peer", {{"endpoint", "[[]:51820"}}}}, MapperError::invalid_field("server.host")},
      // The amnezia object reaches root's sing-box as it stands: only what the import writes.
      {"amnezia unknown member",
       {{"interface", {{"amnezia", {{"jc", 4}, {"detour", "x"}}}}}},
       MapperError::unsupported_transport("amnezia detour")},
      {"amnezia nested count",
       {{"interface", {{"amnezia", {{"jc", {{4}}}}}}}},
       MapperError::invalid_field("interface.amnezia.jc")},
      {"amnezia count as text",
       {{"interface", {{"amnezia", {{"jmax", "70"}}}}}},
       MapperError::invalid_field("interface.amnezia.jmax")},
      {"amnezia negative count",
       {{"interface", {{"amnezia", {{"s1", -1}}}}}},
       MapperError::invalid_field("interface.amnezia.s1")},
      {"amnezia fractional count",
       {{"interface", {{"amnezia", {{"s4", 1.5}}}}}},
       MapperError::invalid_field("interface.amnezia.s4")},
      {"amnezia header as a number",
       {{"interface", {{"amnezia", {{"h1", 5}}}}}},
       MapperError::invalid_field("interface.amnezia.h1")},
      {"amnezia template as an object",
       {{"interface", {{"amnezia", {{"i5", {{"a", 1}}}}}}}},
       MapperError::invalid_field("interface.amnezia.i5")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error_of("WG", merged(kWireGuardBase, c.changes)), c.want);
  }
}

// Follows one endpoint text to three places: the peer's address, its port and the excluded route.
// The route's suffix depends on the address family, /32 for IPv4 and /128 for IPv6, so a wrong
// suffix would exclude a whole range or nothing useful.
TEST(MapWireGuardEndpoint, PeerAddressAndExclusion) {
  struct Case {
    const char* name;
    const char* endpoint;
    const char* address;
    int port;
    const char* exclude;
  };
  const Case cases[] = {
      {"ipv6 in brackets", "[2001:db8::1]:51820", "2001:db8::1", 51820, "2001:db8::1/128"},
      {"ipv4", "203.0.113.5:51820", "203.0.113.5", 51820, "203.0.113.5/32"},
      {"ipv6 split at last colon", "2001:db8::7:443", "2001:db8::7", 443, "2001:db8::7/128"},
      {"plus sign port", "203.0.113.5:+65535", "203.0.113.5", 65535, "203.0.113.5/32"},
      {"host name", "wg.example.com:51820", "192.0.2.1", 51820, "192.0.2.1/32"},
      {"wildcard name", "[203-0-113-8.nip.io]:51820", "203.0.113.8", 51820, "203.0.113.8/32"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto mapped = map_config("WG", merged(kWireGuardBase, {{"peer", {{"endpoint", c.endpoint}}}}));
    ASSERT_TRUE(mapped.ok()) << format_mapper_error(mapped.error());
    const json& peer = endpoint_of(*mapped).at("peers").at(0);
    EXPECT_EQ(peer.at("address"), c.address);
    EXPECT_EQ(peer.at("port"), c.port);
    // The server's route is the last entry because the extra exclusions follow the fixed ones.
    EXPECT_EQ(excludes_of(*mapped).back(), c.exclude);
  }
}

// IPv6 is turned on by two things together: an interface address of that family and the route
// "::/0". Each alone gives false.
TEST(MapWireGuardEndpoint, Ipv6OnlyWithAnIpv6AddressAndDefaultRoute) {
  struct Case {
    const char* name;
    json address;
    json allowed;
    bool want;
  };
  // A null in the allowed column leaves allowedIps out, so the default of both full routes applies
  // and the address alone decides. In the last case "::/1" and "8000::/1" together cover all of
  // IPv6, yet false is expected, because the exact text "::/0" is looked for and coverage is not
  // computed.
  const Case cases[] = {
      {"ipv4 address, default allowed", "10.8.0.2/32", nullptr, false},
      {"ipv6 address, default allowed", "10.8.0.2/32, fd00::2/128", nullptr, true},
      {"ipv6 address list, v4 route only", {"fd00::2/128"}, {"0.0.0.0/0"}, false},
      {"ipv6 address, comma text route", "fd00::2/128", "0.0.0.0/0, ::/0", true},
      {"ipv6 address, partial v6 route", "fd00::2/128", {"::/1", "8000::/1"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json changes = {{"interface", {{"address", c.address}}}};
    // Setting the member only when the case has one keeps "absent" apart from a value that would
    // be present but null.
    if (!c.allowed.is_null()) changes["peer"] = {{"allowedIps", c.allowed}};
    auto mapped = map_config("WG", merged(kWireGuardBase, changes));
    ASSERT_TRUE(mapped.ok());
    // The flag itself is not a member of the document, so it is read from its two effects on DNS:
    // the strategy, and the rules that exist just while IPv6 is off.
    EXPECT_EQ(mapped->at("dns").at("strategy"), c.want ? "prefer_ipv4" : "ipv4_only");
    EXPECT_EQ(mapped->at("dns").contains("rules"), !c.want);
  }
}

// Covers members that have a default or may be left out. An unusable value here leads to the
// default or to no member, not to an error.
TEST(MapWireGuardEndpoint, OptionalMembers) {
  struct Case {
    const char* name;
    json changes;
    const char* member;
    json want;
  };  // want null: member absent
  // The MTU cases sit on both sides of each bound: 576 and 65535 are kept, 575 and 65536 become
  // 1408, and a number written as text is accepted. A keepalive of 0 is left out, not written as
  // 0. Allowed addresses are trimmed, and the number and the empty text in the list are dropped.
  // An amnezia value that is text is ignored, whereas a bad member inside an amnezia object is
  // refused in the test above.
  const Case cases[] = {
      {"mtu absent", json::object(), "mtu", 1408},
      {"mtu 575", {{"interface", {{"mtu", 575}}}}, "mtu", 1408},
      {"mtu 576", {{"interface", {{"mtu", 576}}}}, "mtu", 576},
      {"mtu 65535", {{"interface", {{"mtu", "65535"}}}}, "mtu", 65535},
      {"mtu 65536", {{"interface", {{"mtu", 65536}}}}, "mtu", 1408},
      {"keepalive 0", {{"peer", {{"persistentKeepalive", 0}}}}, "persistent_keepalive_interval", nullptr},
      {"keepalive 25", {{"peer", {{"persistentKeepalive", 25}}}}, "persistent_keepalive_interval", 25},
      {"preshared key", {{"peer", {{"presharedKey", " psk "}}}}, "pre_shared_key", "psk"},
      {"allowed default", json::object(), "allowed_ips", {"0.0.0.0/0", "::/0"}},
      {"allowed trimmed", {{"peer", {{"allowedIps", {" 10.0.0.0/8 ", 5, ""}}}}}, "allowed_ips", {"10.0.0.0/8"}},
      {"amnezia empty", {{"interface", {{"amnezia", json::object()}}}}, "amnezia", nullptr},
      {"amnezia not object", {{"interface", {{"amnezia", "jc=4"}}}}, "amnezia", nullptr},
      {"amnezia copied",
       {{"interface", {{"amnezia", {{"jc", 4}, {"i1", "<b 0x01>"}}}}}},
       "amnezia",
       {{"jc", 4}, {"i1", "<b 0x01>"}}},
      {"every amnezia member the import writes",
       {{"interface",
         {{"amnezia",
           {{"jc", 4},
            {"jmin", 40},
            {"jmax", 70},
            {"s1", 1},
            {"s2", 2},
            {"s3", 3},
            {"s4", 1280},
            {"h1", "5"},
            {"h2", "1000-2000"},
            {"h3", "7"},
            {"h4", "8"},
            {"i1", "<b 0x01>"},
            {"i2", "<r 8>"},
            {"i3", "<c>"},
            {"i4", "<t>"},
            {"i5", "<b 0x02>"}}}}}},
       "amnezia",
       {{"jc", 4},
        {"jmin", 40},
        {"jmax", 70},
        {"s1", 1},
        {"s2", 2},
        {"s3", 3},
        {"s4", 1280},
        {"h1", "5"},
        {"h2", "1000-2000"},
        {"h3", "7"},
        {"h4", "8"},
        {"i1", "<b 0x01>"},
        {"i2", "<r 8>"},
        {"i3", "<c>"},
        {"i4", "<t>"},
        {"i5", "<b 0x02>"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto mapped = map_config("WG", merged(kWireGuardBase, c.changes));
    ASSERT_TRUE(mapped.ok());
    const json& endpoint = endpoint_of(*mapped);
    // The member may sit on the endpoint or on its one peer, and the endpoint is tried first. An
    // absent member ends at the peer too, where value() returns null and so matches a null want. A
    // new case for a name that both objects have, such as "address", would read the endpoint's.
    const json& holder = endpoint.contains(c.member) ? endpoint : endpoint.at("peers").at(0);
    EXPECT_EQ(holder.value(c.member, json()), c.want);
  }
}

// A single remote given by address, with a certificate. The success test below changes the server
// and adds options, and expects the port and the tls object to come through unchanged.
const json kOpenVpnBase = json::parse(R"({"endpoint": {"server": "203.0.113.60", "server_port": 1194,
    "tls": {"certificate": "-----BEGIN CERTIFICATE-----"}}})");

// The cases give the whole config instead of a change to kOpenVpnBase, so the members listed are
// exactly those the mapping sees.
TEST(MapOpenVpnEndpoint, Refusals) {
  struct Case {
    const char* name;
    json config;
    MapperError want;
  };
  // Several cases pin the order of the checks. With verb, Zeta and detour all unknown, Zeta is
  // reported, since capitals sort before small letters in byte order. An unknown name is reported
  // before an empty "servers" list. A missing list names endpoint.servers, while an empty one
  // names endpoint.server. "type" is refused even with the value the mapping writes itself. The
  // last case shows that entries of "servers" are checked even when "server" is given.
  const Case cases[] = {
      {"no endpoint", json::object(), MapperError::invalid_field("endpoint")},
      {"endpoint array", {{"endpoint", {1}}}, MapperError::invalid_field("endpoint")},
      {"endpoint empty", {{"endpoint", json::object()}}, MapperError::invalid_field("endpoint.servers")},
      {"detour",
       {{"endpoint", {{"server", "203.0.113.60"}, {"detour", "direct"}}}},
       MapperError::unsupported_transport("openvpn detour")},
      {"type",
       {{"endpoint", {{"server", "203.0.113.60"}, {"type", "openvpn-client"}}}},
       MapperError::unsupported_transport("openvpn type")},
      {"verb",
       {{"endpoint", {{"server", "203.0.113.60"}, {"verb", 3}}}},
       MapperError::unsupported_transport("openvpn verb")},
      {"first bad name in byte order",
       {{"endpoint", {{"verb", 3}, {"Zeta", 1}, {"detour", "x"}}}},
       MapperError::unsupported_transport("openvpn Zeta")},
      {"names before remotes",
       {{"endpoint", {{"servers", json::array()}, {"verb", 3}}}},
       MapperError::unsupported_transport("openvpn verb")},
      {"neither server nor servers",
       {{"endpoint", {{"network", "udp"}}}},
       MapperError::invalid_field("endpoint.servers")},
      {"servers not array",
       {{"endpoint", {{"servers", {{"server", "203.0.113.60"}}}}}},
       MapperError::invalid_field("endpoint.servers")},
      {"empty servers", {{"endpoint", {{"servers", json::array()}}}}, MapperError::invalid_field("endpoint.server")},
      {"remote without server",
       {{"endpoint", {{"servers", {{{"server", "203.0.113.60"}}, {{"server_port", 1}}}}}}},
       MapperError::invalid_field("endpoint.servers")},
      {"only unusable remotes",
       {{"endpoint", {{"servers", {{{"server", ""}}, {{"server", "[]"}}}}}}},
       MapperError::invalid_field("server.host")},
      {"single empty server", {{"endpoint", {{"server", " [] "}}}}, MapperError::invalid_field("server.host")},
      // The endpoint runs in a root process: nested objects keep to the keys the import writes.
      {"unknown tls key",
       {{"endpoint", {{"server", "203.0.113.60"}, {"tls", {{"certificate_path", "/etc/shadow"}}}}}},
       MapperError::unsupported_transport("openvpn tls.certificate_path")},
      {"unknown control wrap key",
       {{"endpoint",
         {{"server", "203.0.113.60"}, {"tls", {{"control_wrap", {{"type", "tls_auth"}, {"key_path", "/k"}}}}}}}},
       MapperError::unsupported_transport("openvpn tls.control_wrap.key_path")},
      {"unknown remote key",
       {{"endpoint", {{"servers", {{{"server", "203.0.113.60"}, {"detour", "direct"}}}}}}},
       MapperError::unsupported_transport("openvpn servers.detour")},
      {"unknown remote key in single form",
       {{"endpoint", {{"server", "203.0.113.60"}, {"servers", {{{"server", "x"}, {"bind_interface", "eth0"}}}}}}},
       MapperError::unsupported_transport("openvpn servers.bind_interface")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error_of("OPENVPN", c.config.dump()), c.want);
  }
}

// The server text loses its spaces and brackets and is written in lower case: " [2001:DB8::60] "
// becomes 2001:db8::60. The mapping adds type and tag itself. Comparing the whole object means
// that an option lost on the way, or one added, fails the test.
TEST(MapOpenVpnEndpoint, SingleRemoteIsRewrittenAndEverythingElsePasses) {
  auto mapped = map_config(
      "OPENVPN", merged(kOpenVpnBase,
                        {{"endpoint",
                          {{"server", " [2001:DB8::60] "}, {"mss_fix", 1400}, {"username", "u"}, {"password", "p"}}}}));
  ASSERT_TRUE(mapped.ok()) << format_mapper_error(mapped.error());
  EXPECT_EQ(endpoint_of(*mapped), json::parse(R"({"type": "openvpn-client", "tag": "ovpn-ep",
      "server": "2001:db8::60", "server_port": 1194, "mss_fix": 1400, "username": "u", "password": "p",
      "tls": {"certificate": "-----BEGIN CERTIFICATE-----"}})"));
  EXPECT_EQ(excludes_of(*mapped).back(), "2001:db8::60/128");
  EXPECT_EQ(mapped->at("route").at("final"), "ovpn-ep");
  // The tunnel is an endpoint, so no proxy outbound is counted here.
  EXPECT_EQ(mapped->at("outbounds").size(), 1u);

  // A host name is replaced by its resolved address. IPv6 comes from server.ipv6Ready here, while
  // WireGuard derives it from its addresses and routes.
  auto named = map_config("OPENVPN", merged(kOpenVpnBase, {{"endpoint", {{"server", "vpn.example.com"}}},
                                                           {"server", {{"ipv6Ready", true}}}}));
  ASSERT_TRUE(named.ok());
  EXPECT_EQ(endpoint_of(*named).at("server"), "192.0.2.1");
  EXPECT_EQ(named->at("dns").at("strategy"), "prefer_ipv4");
}

// One unusable remote does not spoil the list: the entry with an empty server is dropped and the
// other two stay in their order. The list is refused when no usable remote is left, as the
// refusals above show. Each kept remote holds its own port and network.
TEST(MapOpenVpnEndpoint, RemoteListDropsUnusableRemotesAndDuplicateExclusions) {
  auto mapped = map_config("OPENVPN", json::parse(R"({"endpoint": {"servers": [
      {"server": "", "server_port": 1194},
      {"server": "203.0.113.60", "server_port": 1194, "network": "tcp"},
      {"server": "[203.0.113.60]", "server_port": 443}]}})")
                                          .dump());
  ASSERT_TRUE(mapped.ok()) << format_mapper_error(mapped.error());
  EXPECT_EQ(endpoint_of(*mapped).at("servers"), json::parse(R"([
      {"server": "203.0.113.60", "server_port": 1194, "network": "tcp"},
      {"server": "203.0.113.60", "server_port": 443}])"));
  // The remaining remotes differ in port but share one address, so they need one exclusion between
  // them. With the seven fixed entries that makes eight.
  const auto excludes = excludes_of(*mapped);
  EXPECT_EQ(std::count(excludes.begin(), excludes.end(), "203.0.113.60/32"), 1);
  EXPECT_EQ(excludes.size(), 8u);
}

}  // namespace
}  // namespace zorv::mapper
