#include "mapper/xray_outbound.hpp"

#include <gtest/gtest.h>

#include "mapper/mapper_test_support.hpp"

namespace zorv::mapper {
namespace {

using nlohmann::json;
using testing::error_of;
using testing::map_config;
using testing::proxy_of;

// A config with the given members over a valid base; a member set to null is removed.
std::string config_with(const char* transport, const json& changes) {
  json config = json::parse(R"({"server": {"host": "203.0.113.7", "port": 443,
                                           "realityPublicKey": "pk", "udpReady": true},
                                "user": {"uuid": "u-1", "password": "pw"}})");
  if (std::string_view(transport) == "VMESS") config["security"] = "none";
  for (const auto& [key, value] : changes.items()) {
    if (value.is_null()) {
      config.erase(key);
    } else if (key == "server" || key == "user") {
      for (const auto& [inner, inner_value] : value.items()) {
        if (inner_value.is_null())
          config[key].erase(inner);
        else
          config[key][inner] = inner_value;
      }
    } else {
      config[key] = value;
    }
  }
  return config.dump();
}

TEST(MapXrayOutbound, RefusalsInCheckOrder) {
  struct Case {
    const char* name;
    const char* transport;
    json changes;
    MapperError want;
  };
  const Case cases[] = {
      {"trojan refuses vless", "TROJAN", {{"protocol", "VLESS"}}, MapperError::unsupported_transport("TROJAN/vless")},
      {"xray refuses other protocol",
       "XRAY",
       {{"protocol", "Shadowsocks"}},
       MapperError::unsupported_transport("XRAY/shadowsocks")},
      {"protocol before network",
       "XRAY",
       {{"protocol", "ss"}, {"network", "h2"}},
       MapperError::unsupported_transport("XRAY/ss")},
      {"xhttp", "XRAY", {{"network", "XHTTP"}}, MapperError::unsupported_transport("XHTTP")},
      {"unknown network", "XRAY", {{"network", "h2"}}, MapperError::invalid_field("network")},
      {"network before security",
       "XRAY",
       {{"network", "h2"}, {"security", "bogus"}},
       MapperError::invalid_field("network")},
      {"trojan without security", "TROJAN", {{"security", "none"}}, MapperError::invalid_field("security")},
      {"vmess reality", "VMESS", {{"security", "reality"}}, MapperError::invalid_field("security")},
      {"reality over ws", "XRAY", {{"network", "ws"}}, MapperError::invalid_field("security")},
      {"reality over httpupgrade", "XRAY", {{"network", "httpupgrade"}}, MapperError::invalid_field("security")},
      {"unknown security", "XRAY", {{"security", "xtls"}}, MapperError::invalid_field("security")},
      {"no host", "XRAY", {{"server", {{"host", nullptr}}}}, MapperError::invalid_field("server.host")},
      {"blank host", "XRAY", {{"server", {{"host", " "}}}}, MapperError::invalid_field("server.host")},
      {"brackets only", "XRAY", {{"server", {{"host", "[]"}}}}, MapperError::invalid_field("server.host")},
      {"port 0", "XRAY", {{"server", {{"port", 0}}}}, MapperError::invalid_field("server.port")},
      {"port 65536", "XRAY", {{"server", {{"port", "65536"}}}}, MapperError::invalid_field("server.port")},
      {"port text", "XRAY", {{"server", {{"port", "https"}}}}, MapperError::invalid_field("server.port")},
      {"host before port",
       "XRAY",
       {{"server", {{"host", nullptr}, {"port", 0}}}},
       MapperError::invalid_field("server.host")},
      {"trojan password", "TROJAN", {{"user", {{"password", nullptr}}}}, MapperError::invalid_field("user.password")},
      {"vless uuid", "XRAY", {{"user", {{"uuid", "null"}}}}, MapperError::invalid_field("user.uuid")},
      {"vmess uuid", "VMESS", {{"user", {{"uuid", nullptr}}}}, MapperError::invalid_field("user.uuid")},
      {"flow over grpc",
       "XRAY",
       {{"network", "grpc"}, {"grpc", {{"type", "grpc"}}}, {"flow", "xtls-rprx-vision"}},
       MapperError::invalid_field("flow")},
      {"flow without security",
       "XRAY",
       {{"security", "none"}, {"flow", "xtls-rprx-vision"}},
       MapperError::invalid_field("flow")},
      {"flow before reality key",
       "XRAY",
       {{"network", "grpc"}, {"flow", "x"}, {"server", {{"realityPublicKey", nullptr}}}},
       MapperError::invalid_field("flow")},
      {"no security, no key",
       "XRAY",
       {{"server", {{"realityPublicKey", nullptr}}}},
       MapperError::invalid_field("server.realityPublicKey")},
      {"ws block missing", "VMESS", {{"network", "ws"}}, MapperError::invalid_field("websocket")},
      {"ws block not object",
       "VMESS",
       {{"network", "ws"}, {"websocket", "ws"}},
       MapperError::invalid_field("websocket")},
      {"ws type wrong",
       "XRAY",
       {{"network", "ws"}, {"security", "tls"}, {"websocket", {{"type", "grpc"}}}},
       MapperError::invalid_field("websocket.type")},
      {"ws type after credentials",
       "XRAY",
       {{"network", "ws"}, {"security", "tls"}, {"websocket", {{"type", "x"}}}, {"user", {{"uuid", nullptr}}}},
       MapperError::invalid_field("user.uuid")},
      {"ws type after reality key",
       "XRAY",
       {{"network", "grpc"}, {"grpc", {{"type", "x"}}}, {"server", {{"realityPublicKey", nullptr}}}},
       MapperError::invalid_field("server.realityPublicKey")},
      {"grpc block missing", "TROJAN", {{"network", "grpc"}}, MapperError::invalid_field("grpc")},
      {"grpc type missing",
       "TROJAN",
       {{"network", "grpc"}, {"grpc", json::object()}},
       MapperError::invalid_field("grpc.type")},
      {"httpupgrade block missing", "VMESS", {{"network", "httpupgrade"}}, MapperError::invalid_field("httpupgrade")},
      {"httpupgrade type wrong case",
       "VMESS",
       {{"network", "httpupgrade"}, {"httpupgrade", {{"type", "HTTPUpgrade"}}}},
       MapperError::invalid_field("httpupgrade.type")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error_of(c.transport, config_with(c.transport, c.changes)), c.want);
  }
}

TEST(MapXrayOutbound, ProtocolSwitchesBetweenVlessAndVmess) {
  auto vmess = map_config("XRAY", config_with("XRAY", {{"protocol", "VMess"}, {"security", "none"}}));
  ASSERT_TRUE(vmess.ok());
  EXPECT_EQ(proxy_of(*vmess).at("type"), "vmess");
  EXPECT_EQ(proxy_of(*vmess).at("security"), "auto");
  EXPECT_EQ(proxy_of(*vmess).at("alter_id"), 0);
  EXPECT_FALSE(proxy_of(*vmess).contains("tls"));

  auto vless = map_config("VMESS", config_with("VMESS", {{"protocol", "vless"}, {"security", nullptr}}));
  ASSERT_TRUE(vless.ok());
  EXPECT_EQ(proxy_of(*vless).at("type"), "vless");
  EXPECT_TRUE(proxy_of(*vless).at("tls").contains("reality"));

  auto trojan = map_config("TROJAN", config_with("TROJAN", {{"protocol", "trojan"}}));
  ASSERT_TRUE(trojan.ok());
  EXPECT_EQ(proxy_of(*trojan).at("password"), "pw");
  EXPECT_FALSE(proxy_of(*trojan).contains("uuid"));
  EXPECT_FALSE(proxy_of(*trojan).at("tls").contains("reality"));
}

TEST(MapXrayOutbound, VlessFlow) {
  struct Case {
    const char* name;
    json changes;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"reality tcp, no flow key", json::object(), "xtls-rprx-vision"},
      {"reality raw, no flow key", {{"network", "raw"}}, "xtls-rprx-vision"},
      {"reality, flow not a string", {{"flow", 5}}, "xtls-rprx-vision"},
      {"reality, flow empty as the import writes it", {{"flow", ""}}, std::nullopt},
      {"reality, flow blank", {{"flow", " \t"}}, std::nullopt},
      {"reality grpc, no flow key", {{"network", "grpc"}, {"grpc", {{"type", "grpc"}}}}, std::nullopt},
      {"tls tcp, no flow key", {{"security", "tls"}}, std::nullopt},
      {"tls tcp, given flow trimmed", {{"security", "tls"}, {"flow", " xtls-rprx-vision "}}, "xtls-rprx-vision"},
      {"none ws, empty flow",
       {{"security", "none"}, {"network", "ws"}, {"websocket", {{"type", "ws"}}}, {"flow", ""}},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto mapped = map_config("XRAY", config_with("XRAY", c.changes));
    ASSERT_TRUE(mapped.ok()) << format_mapper_error(mapped.error());
    const json& proxy = proxy_of(*mapped);
    if (c.want) {
      EXPECT_EQ(proxy.value("flow", ""), *c.want);
    } else {
      EXPECT_FALSE(proxy.contains("flow"));
    }
  }
}

TEST(MapXrayOutbound, UdpReadyDecidesPacketEncodingAndTheUdpRule) {
  const json all_udp_rule = {{"network", {"udp"}}, {"action", "reject"}};
  struct Case {
    const char* name;
    const char* transport;
    json udp_ready;
    bool want_xudp;
    bool want_block;
  };
  const Case cases[] = {
      {"vless absent", "XRAY", nullptr, false, true},    {"vless true text", "XRAY", "yes", true, false},
      {"vless false", "XRAY", false, false, true},       {"vmess true", "VMESS", true, false, false},
      {"trojan absent", "TROJAN", nullptr, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto mapped = map_config(c.transport, config_with(c.transport, {{"server", {{"udpReady", c.udp_ready}}}}));
    ASSERT_TRUE(mapped.ok());
    EXPECT_EQ(proxy_of(*mapped).contains("packet_encoding"), c.want_xudp);
    const json& rules = mapped->at("route").at("rules");
    EXPECT_EQ(rules.back() == all_udp_rule, c.want_block);
    EXPECT_EQ(rules.size(), c.want_block ? 9u : 8u);
  }
}

TEST(MapXrayOutbound, TlsAndRealityBlocks) {
  auto reality = map_config(
      "XRAY", config_with("XRAY", {{"server", {{"sni", "cdn.example"}, {"alpn", {"h2"}}, {"allowInsecure", true}}}}));
  ASSERT_TRUE(reality.ok());
  EXPECT_EQ(proxy_of(*reality).at("tls"), json::parse(R"({"enabled": true, "server_name": "cdn.example",
      "utls": {"enabled": true, "fingerprint": "chrome"},
      "reality": {"enabled": true, "public_key": "pk", "short_id": ""}})"));

  auto tls = map_config(
      "TROJAN",
      config_with("TROJAN", {{"insecure", "YES"}, {"server", {{"alpn", {"h2", "http/1.1"}}, {"fp", "safari"}}}}));
  ASSERT_TRUE(tls.ok());
  EXPECT_EQ(proxy_of(*tls).at("tls"), json::parse(R"({"enabled": true, "server_name": "203.0.113.7",
      "insecure": true, "alpn": ["h2", "http/1.1"], "utls": {"enabled": true, "fingerprint": "safari"}})"));

  auto plain = map_config("TROJAN", config_with("TROJAN", {{"server", {{"alpn", json::array()}}}}));
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(proxy_of(*plain).at("tls"), json::parse(R"({"enabled": true, "server_name": "203.0.113.7",
      "insecure": false})"));
}

TEST(MapXrayOutbound, TransportBlocksAndHostDefaults) {
  struct Case {
    const char* name;
    const char* host;
    json changes;
    json want;
  };
  const json ws = {{"network", "ws"}, {"security", "tls"}, {"websocket", {{"type", "ws"}}}};
  const Case cases[] = {
      {"ws, name host, no header", "cdn.example", ws,
       json::parse(R"({"type": "ws", "path": "/", "headers": {"Host": "cdn.example"}})")},
      {"ws, ip host, no header", "203.0.113.7", ws, json::parse(R"({"type": "ws", "path": "/"})")},
      {"ws, bracketed ipv6 is no literal", "[2001:db8::1]", ws,
       json::parse(R"({"type": "ws", "path": "/", "headers": {"Host": "[2001:db8::1]"}})")},
      {"ws, configured header and early data",
       "203.0.113.7",
       {{"network", "ws"},
        {"security", "none"},
        {"websocket",
         {{"type", "ws"}, {"path", "/p"}, {"headers", {{"Host", "h.example"}}}, {"max_early_data", "2048"}}}},
       json::parse(R"({"type": "ws", "path": "/p", "headers": {"Host": "h.example"}, "max_early_data": 2048,
                       "early_data_header_name": "Sec-WebSocket-Protocol"})")},
      {"grpc without service name",
       "203.0.113.7",
       {{"network", "grpc"}, {"grpc", {{"type", "grpc"}}}},
       json::parse(R"({"type": "grpc", "service_name": ""})")},
      {"httpupgrade with tls, no host",
       "cdn.example",
       {{"network", "httpupgrade"}, {"security", "tls"}, {"httpupgrade", {{"type", "httpupgrade"}}}},
       json::parse(R"({"type": "httpupgrade", "path": "/"})")},
      {"httpupgrade without security, name host",
       "cdn.example",
       {{"network", "httpupgrade"}, {"security", "none"}, {"httpupgrade", {{"type", "httpupgrade"}}}},
       json::parse(R"({"type": "httpupgrade", "path": "/", "host": "cdn.example"})")},
      {"httpupgrade without security, ip host",
       "203.0.113.7",
       {{"network", "httpupgrade"}, {"security", "none"}, {"httpupgrade", {{"type", "httpupgrade"}, {"path", "/u"}}}},
       json::parse(R"({"type": "httpupgrade", "path": "/u"})")},
      {"httpupgrade configured host with tls",
       "203.0.113.7",
       {{"network", "httpupgrade"},
        {"security", "tls"},
        {"httpupgrade", {{"type", "httpupgrade"}, {"host", "u.example"}}}},
       json::parse(R"({"type": "httpupgrade", "path": "/", "host": "u.example"})")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json changes = c.changes;
    changes["server"] = {{"host", c.host}};
    auto mapped = map_config("XRAY", config_with("XRAY", changes));
    ASSERT_TRUE(mapped.ok()) << format_mapper_error(mapped.error());
    EXPECT_EQ(proxy_of(*mapped).at("transport"), c.want);
  }
  auto tcp = map_config("XRAY", config_with("XRAY", {{"network", "TCP"}}));
  ASSERT_TRUE(tcp.ok());
  EXPECT_FALSE(proxy_of(*tcp).contains("transport"));
}

}  // namespace
}  // namespace zorv::mapper
