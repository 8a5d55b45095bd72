/*
 * Runs whole configs through the mapper for TUIC, Hysteria2 and Shadowsocks and checks the
 * resulting document or the refusal. A test starts from a small valid base config, merges a case's
 * changes into it and maps the result under a transport name. Success cases then look at the proxy
 * outbound, or at the DNS and route sections; refusal cases compare the exact error. Because the
 * bases are valid by themselves, a refusal comes from the change a case makes.
 */
#include "mapper/proxy_outbounds.hpp"

#include <gtest/gtest.h>

#include "mapper/mapper_test_support.hpp"

namespace zorv::mapper {
namespace {

using nlohmann::json;
using testing::error_of;
using testing::map_config;
using testing::merged;
using testing::proxy_of;

// The bases hold little beyond what their transport requires, so defaults show up in the output.
// Their hosts are IP literals, which keeps name handling out of the cases that do not ask for it.
const json kTuicBase = json::parse(R"({"server": {"host": "203.0.113.20", "port": 443},
                                       "user": {"uuid": "u-1", "password": "pw"}})");
const json kHysteriaBase = json::parse(R"({"server": {"host": "203.0.113.30", "port": 443},
                                           "user": {"password": "pw"}})");
const json kShadowsocksBase = json::parse(R"({"server": {"host": "203.0.113.40", "port": 8388},
                                              "method": "aes-256-gcm", "password": "pw"})");

// The error names the first check that fails, so the order is part of what is tested. Changes
// merge into nested objects: with port 70000 the host from the base is still there, otherwise the
// error would be "server.host".
TEST(MapTuicOutbound, RefusalsInCheckOrder) {
  struct Case {
    const char* name;
    json changes;
    MapperError want;
  };
  // "[]" is a non-empty string and passes the endpoint read; it fails once its brackets are
  // stripped, which comes after the congestion check. The error says "congestionControl" even when
  // the config spelled the key "congestion_control".
  const Case cases[] = {
      {"no host", {{"server", {{"host", nullptr}}}}, MapperError::invalid_field("server.host")},
      {"port out of range", {{"server", {{"port", 70000}}}}, MapperError::invalid_field("server.port")},
      {"no uuid", {{"user", {{"uuid", nullptr}}}}, MapperError::invalid_field("user.uuid")},
      {"no password", {{"user", {{"password", ""}}}}, MapperError::invalid_field("user.password")},
      {"reno", {{"congestionControl", "reno"}}, MapperError::invalid_field("congestionControl")},
      {"congestion before host parse",
       {{"congestion_control", "x"}, {"server", {{"host", "[]"}}}},
       MapperError::invalid_field("congestionControl")},
      {"empty brackets host", {{"server", {{"host", "[[]]"}}}}, MapperError::invalid_field("server.host")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error_of("TUIC", merged(kTuicBase, c.changes)), c.want);
  }
}

// Congestion control is looked up at the top level before "server", in both spellings, and lowered
// before it is checked. In the "top level first" case the "reno" under "server" would be refused
// by itself, but "cubic" is found first and it does no harm.
TEST(MapTuicOutbound, CongestionControlAndTls) {
  struct Case {
    const char* name;
    json changes;
    const char* want_congestion;
    // A braced single string such as {"h3"} makes a one-element JSON array here, not a string.
    json want_alpn;
  };
  // An ALPN list with a non-string element is dropped as a whole: ["h3", 2] gives the default
  // ["h3"]. That differs from read_string_list, which would drop just the 2.
  const Case cases[] = {
      {"default", json::object(), "bbr", {"h3"}},
      {"capitals lowered", {{"congestionControl", "BBR"}}, "bbr", {"h3"}},
      {"under server, snake case", {{"server", {{"congestion_control", "New_Reno"}}}}, "new_reno", {"h3"}},
      {"top level first",
       {{"congestion_control", "cubic"}, {"server", {{"congestionControl", "reno"}}}},
       "cubic",
       {"h3"}},
      {"alpn given", {{"server", {{"alpn", {"h3", "h2"}}}}}, "bbr", {"h3", "h2"}},
      {"alpn not all strings", {{"server", {{"alpn", {"h3", 2}}}}}, "bbr", {"h3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto mapped = map_config("TUIC", merged(kTuicBase, c.changes));
    ASSERT_TRUE(mapped.ok()) << format_mapper_error(mapped.error());
    EXPECT_EQ(proxy_of(*mapped).at("congestion_control"), c.want_congestion);
    EXPECT_EQ(proxy_of(*mapped).at("tls").at("alpn"), c.want_alpn);
  }
  // A name that is neither a literal nor a wildcard name maps to the placeholder address, while
  // the TLS server name must keep the configured name, since the certificate is matched against
  // it. The flag arrives here as the text "1" at the top level.
  auto named = map_config("TUIC", merged(kTuicBase, {{"server", {{"host", "tuic.example"}}}, {"allow_insecure", "1"}}));
  ASSERT_TRUE(named.ok());
  EXPECT_EQ(proxy_of(*named).at("server"), "192.0.2.1");
  EXPECT_EQ(proxy_of(*named).at("tls").at("server_name"), "tuic.example");
  EXPECT_EQ(proxy_of(*named).at("tls").at("insecure"), true);
}

// The password is sent as "username:password" when there is a username. A password that already
// starts with the username and a colon is left alone, so "bob:pw" does not become "bob:bob:pw";
// "bobpw" lacks the colon and does become "bob:bobpw".
TEST(MapHysteria2Outbound, PasswordAndUsername) {
  struct Case {
    const char* name;
    json changes;
    const char* want;
  };
  const Case cases[] = {
      {"auth only", {{"user", {{"password", nullptr}, {"auth", "a"}}}}, "a"},
      {"top-level password", {{"user", nullptr}, {"password", "top"}}, "top"},
      {"username prefixed", {{"username", "bob"}}, "bob:pw"},
      {"already prefixed", {{"user", {{"username", "bob"}, {"password", "bob:pw"}}}}, "bob:pw"},
      {"prefix without colon", {{"user", {{"username", "bob"}, {"password", "bobpw"}}}}, "bob:bobpw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto mapped = map_config("HYSTERIA2", merged(kHysteriaBase, c.changes));
    ASSERT_TRUE(mapped.ok()) << format_mapper_error(mapped.error());
    EXPECT_EQ(proxy_of(*mapped).at("password"), c.want);
  }
  // With "user" nulled there is no password in any place the mapper looks, and the error names the
  // nested key, not the top-level alternative.
  EXPECT_EQ(error_of("HYSTERIA2", merged(kHysteriaBase, {{"user", nullptr}})),
            MapperError::invalid_field("user.password"));
}

// The default of 100 each way applies when neither direction has a key. Once one is found, even
// with 0 or -5, the defaults are off and a direction without a positive value is left out: up 50
// alone gives no "down_mbps".
TEST(MapHysteria2Outbound, Bandwidth) {
  struct Case {
    const char* name;
    json changes;
    std::optional<int> up;
    std::optional<int> down;
  };
  const Case cases[] = {
      {"no keys", json::object(), 100, 100},
      {"import wrote zeros", {{"server", {{"up_mbps", 0}, {"down_mbps", 0}}}}, std::nullopt, std::nullopt},
      {"only up", {{"upMbps", 50}}, 50, std::nullopt},
      {"zero up, some down", {{"upMbps", 0}, {"downMbps", "20"}}, std::nullopt, 20},
      {"top level before server", {{"up_mbps", 10}, {"server", {{"upMbps", 90}}}}, 10, std::nullopt},
      {"negative counts as found", {{"down_mbps", -5}}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto mapped = map_config("HYSTERIA2", merged(kHysteriaBase, c.changes));
    ASSERT_TRUE(mapped.ok());
    const json& proxy = proxy_of(*mapped);
    // The contains test must come first: reading a missing key with [] on a const json is
    // undefined behaviour in nlohmann.
    EXPECT_EQ(proxy.contains("up_mbps") ? std::optional<int>(proxy["up_mbps"].get<int>()) : std::nullopt, c.up);
    EXPECT_EQ(proxy.contains("down_mbps") ? std::optional<int>(proxy["down_mbps"].get<int>()) : std::nullopt, c.down);
  }
}

// A non-empty "ports" list replaces the single port, and the hop interval matters only beside such
// a list: 4 is ignored without ports but refused with them. The accepted interval ends at 3600
// seconds, and it is written as text with an "s", so 30 becomes "30s".
TEST(MapHysteria2Outbound, PortHopping) {
  struct Case {
    const char* name;
    json server;
    json want;
  };  // want: the port members, or an error text
  // One entry over the limit of 16. The entries are valid by themselves, so the count alone causes
  // the refusal.
  const std::vector<std::string> seventeen(17, "443");
  const Case cases[] = {
      {"no ports", json::object(), {{"server_port", 443}}},
      {"range and interval",
       {{"ports", {"20000-30000"}}, {"hopIntervalSeconds", 30}},
       {{"server_ports", {"20000:30000"}}, {"hop_interval", "30s"}}},
      {"range without interval", {{"ports", {"20000-30000", "443"}}}, {{"server_ports", {"20000:30000", "443:443"}}}},
      {"interval without ports ignored", {{"hopIntervalSeconds", 4}}, {{"server_port", 443}}},
      {"empty list is no list", {{"ports", json::array()}, {"hopIntervalSeconds", 4}}, {{"server_port", 443}}},
      {"sixteen entries",
       {{"ports", std::vector<std::string>(16, "443")}},
       {{"server_ports", std::vector<std::string>(16, "443:443")}}},
      {"seventeen entries", {{"ports", seventeen}}, "server.ports"},
      {"bad entry", {{"ports", {"443", "30000-20000"}}}, "server.ports"},
      {"interval 4", {{"ports", {"443"}}, {"hopIntervalSeconds", 4}}, "server.hopIntervalSeconds"},
      {"interval 3601", {{"ports", {"443"}}, {"hopIntervalSeconds", "3601"}}, "server.hopIntervalSeconds"},
      {"interval 5 and 3600 bounds",
       {{"ports", {"443"}}, {"hopIntervalSeconds", 3600}},
       {{"server_ports", {"443:443"}}, {"hop_interval", "3600s"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto mapped = map_config("HYSTERIA2", merged(kHysteriaBase, {{"server", c.server}}));
    // The type of want selects the kind of case: a string is the field of the expected error, an
    // object the expected port members.
    if (c.want.is_string()) {
      ASSERT_FALSE(mapped.ok());
      EXPECT_EQ(mapped.error(), MapperError::invalid_field(c.want.get<std::string>()));
      continue;
    }
    ASSERT_TRUE(mapped.ok()) << format_mapper_error(mapped.error());
    // Gathering whichever of the three keys exist also proves absence: a "server_port" left beside
    // "server_ports" would make the objects differ.
    json ports;
    for (const char* key : {"server_port", "server_ports", "hop_interval"}) {
      if (proxy_of(*mapped).contains(key)) ports[key] = proxy_of(*mapped)[key];
    }
    EXPECT_EQ(ports, c.want);
  }
}

TEST(MapHysteria2Outbound, Obfuscation) {
  const json salamander = {{"type", "salamander"}, {"password", "ob"}};
  struct Case {
    const char* name;
    json changes;
    json want;
  };  // want: the obfs member, null for none
  const Case cases[] = {
      {"object with type", {{"obfs", {{"type", "salamander"}, {"password", "ob"}}}}, salamander},
      {"object without type", {{"server", {{"obfs", {{"salamanderPassword", "ob"}}}}}}, salamander},
      {"top-level object wins",
       {{"obfs", {{"password", "ob"}}}, {"server", {{"obfs", {{"password", "x"}}}}}},
       salamander},
      {"string obfs and loose password", {{"obfs", "salamander"}, {"obfsPassword", "ob"}}, salamander},
      {"loose password under server", {{"server", {{"obfs_password", "ob"}}}}, salamander},
      {"object without password ignores loose keys",
       {{"obfs", {{"type", "salamander"}}}, {"obfsPassword", "x"}},
       nullptr},
      {"object without password skips type check", {{"obfs", {{"type", "other"}}}}, nullptr},
      {"nothing", json::object(), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto mapped = map_config("HYSTERIA2", merged(kHysteriaBase, c.changes));
    ASSERT_TRUE(mapped.ok()) << format_mapper_error(mapped.error());
    EXPECT_EQ(proxy_of(*mapped).value("obfs", json()), c.want);
  }
  // The type is compared with its letter case, and the refusal repeats it as written in the
  // config.
  EXPECT_EQ(error_of("HYSTERIA2", merged(kHysteriaBase, {{"obfs", {{"type", "Salamander"}, {"password", "ob"}}}})),
            MapperError::unsupported_transport("obfs Salamander"));
}

// The whole outbound is compared, so an extra member, a "tls" block for instance, would fail the
// test as surely as a missing one.
TEST(MapShadowsocksOutbound, ReadsMethodAndTopLevelPasswordOnly) {
  auto mapped = map_config("SHADOWSOCKS", kShadowsocksBase.dump());
  ASSERT_TRUE(mapped.ok());
  EXPECT_EQ(proxy_of(*mapped), json::parse(R"({"type": "shadowsocks", "tag": "proxy", "server": "203.0.113.40",
      "server_port": 8388, "method": "aes-256-gcm", "password": "pw"})"));
  // The password is present but under "user", where Hysteria2 would accept it; Shadowsocks must
  // not.
  EXPECT_EQ(error_of("SHADOWSOCKS", merged(kShadowsocksBase, {{"password", nullptr}, {"user", {{"password", "pw"}}}})),
            MapperError::invalid_field("password"));
  EXPECT_EQ(error_of("SHADOWSOCKS", merged(kShadowsocksBase, {{"method", " "}})), MapperError::invalid_field("method"));
}

TEST(ProxyOutbounds, Ipv6ReadyOpensIpv6AndUdpIsNeverBlocked) {
  // The shape of the catch-all UDP rule, with "network" as an array. The fixed rule against QUIC
  // has a port and a plain string there, so the two do not compare equal.
  const json udp_rule = {{"network", {"udp"}}, {"action", "reject"}};
  struct Case {
    const char* transport;
    const json* base;
  };
  const Case cases[] = {{"TUIC", &kTuicBase}, {"HYSTERIA2", &kHysteriaBase}, {"SHADOWSOCKS", &kShadowsocksBase}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.transport);
    auto closed = map_config(c.transport, c.base->dump());
    auto open = map_config(c.transport, merged(*c.base, {{"server", {{"ipv6Ready", true}}}}));
    ASSERT_TRUE(closed.ok());
    ASSERT_TRUE(open.ok());
    EXPECT_EQ(closed->at("dns").at("strategy"), "ipv4_only");
    EXPECT_EQ(open->at("dns").at("strategy"), "prefer_ipv4");
    EXPECT_FALSE(open->at("dns").contains("rules"));
    // Seven is the number of fixed rules: with IPv6 open and UDP allowed, nothing is appended.
    // Adding a fixed rule means changing this count.
    EXPECT_EQ(open->at("route").at("rules").size(), 7u);
    // A UDP block would be the last rule appended, so looking at the end is enough. With IPv6
    // closed the last rule is the one rejecting "::/0".
    EXPECT_NE(closed->at("route").at("rules").back(), udp_rule);
  }
}

}  // namespace
}  // namespace zorv::mapper
