#include "mapper/map_envelope.hpp"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "json/json_text.hpp"
#include "mapper/mapper_test_support.hpp"
#include "zorv/deployment.hpp"

namespace zorv::mapper {
namespace {

using nlohmann::json;
using testing::envelope_of;
using testing::error_of;
using testing::map_config;

constexpr const char* kGoldenNames[] = {"vless_reality", "vmess_ws",  "trojan_grpc", "tuic",   "hysteria2",
                                        "shadowsocks",   "wireguard", "amneziawg",   "openvpn"};

std::string read_golden(const std::string& file) {
  std::ifstream in(std::string(ZORV_TESTDATA_DIR) + "/golden/" + file);
  EXPECT_TRUE(in.good()) << file;
  std::stringstream text;
  text << in.rdbuf();
  std::string content = text.str();
  while (!content.empty() && content.back() == '\n') content.pop_back();
  return content;
}

void replace_all(std::string& text, std::string_view token, std::string_view value) {
  for (auto at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size())) {
    text.replace(at, token.size(), value);
  }
}

// Golden documents name the deployment values by token, so that a build with other values still
// compares byte for byte.
std::string expected_document(const std::string& name) {
  std::string text = read_golden(name + ".singbox.json");
  replace_all(text, "@ZORV_INFRASTRUCTURE_IPV4@", deployment::kInfrastructureIpv4);
  replace_all(text, "@ZORV_API_HOST_PRIMARY@", deployment::kApiHostPrimary);
  replace_all(text, "@ZORV_API_HOST_SECONDARY@", deployment::kApiHostSecondary);
  return text;
}

SingBoxConfig map_golden(const std::string& name) {
  auto mapped = map_envelope(json::parse(read_golden(name + ".payload.json")));
  if (!mapped.ok()) ADD_FAILURE() << format_mapper_error(mapped.error());
  return mapped.ok() ? *mapped : SingBoxConfig{};
}

TEST(MapEnvelopeGolden, EveryTransportGivesItsDocumentByteForByte) {
  for (const char* name : kGoldenNames) {
    SCOPED_TRACE(name);
    EXPECT_EQ(zorv::json::to_json_text(map_golden(name)), expected_document(name));
  }
}

void expect_keys_sorted(const nlohmann::ordered_json& value, const std::string& where) {
  if (value.is_object()) {
    std::string previous;
    bool first = true;
    for (const auto& [key, member] : value.items()) {
      EXPECT_TRUE(first || previous < key) << where << ": " << previous << " before " << key;
      previous = key;
      first = false;
      expect_keys_sorted(member, where + "." + key);
    }
  } else if (value.is_array()) {
    for (const auto& element : value) expect_keys_sorted(element, where + "[]");
  }
}

TEST(MapEnvelopeGolden, EveryDocumentHasTheCommonShape) {
  const std::vector<std::string> fixed_excludes = {std::string(deployment::kInfrastructureIpv4) + "/32",
                                                   "10.0.0.0/8",
                                                   "172.16.0.0/12",
                                                   "192.168.0.0/16",
                                                   "169.254.0.0/16",
                                                   "fc00::/7",
                                                   "fe80::/10"};
  const json fixed_rules = json::parse(R"([
      {"action": "sniff"},
      {"protocol": "dns", "action": "hijack-dns"},
      {"port": 53, "action": "hijack-dns"},
      {"network": "udp", "port": 443, "action": "reject"},
      {"domain": ["@A", "@B"], "outbound": "direct"},
      {"ip_cidr": ["@I"], "outbound": "direct"},
      {"ip_is_private": true, "outbound": "direct"}])");
  json want_rules = fixed_rules;
  want_rules[4]["domain"] = {deployment::kApiHostPrimary, deployment::kApiHostSecondary};
  want_rules[5]["ip_cidr"] = {fixed_excludes[0]};

  for (const char* name : kGoldenNames) {
    SCOPED_TRACE(name);
    const SingBoxConfig document = map_golden(name);
    expect_keys_sorted(nlohmann::ordered_json::parse(zorv::json::to_json_text(document)), "");

    ASSERT_EQ(document.at("inbounds").size(), 1u);
    const json& tun = document["inbounds"][0];
    EXPECT_EQ(tun.at("type"), "tun");
    EXPECT_EQ(tun.at("interface_name"), "zorv-tun");
    EXPECT_EQ(tun.at("mtu"), 1500);
    EXPECT_EQ(tun.at("address"), json({"172.19.0.1/30", "fd00:172:19::1/126"}));
    EXPECT_EQ(tun.at("stack"), "mixed");
    const auto excludes = testing::excludes_of(document);
    ASSERT_GT(excludes.size(), fixed_excludes.size());
    EXPECT_TRUE(std::equal(fixed_excludes.begin(), fixed_excludes.end(), excludes.begin()));

    const json& route = document.at("route");
    const json& final_tag = route.at("final");
    for (std::size_t i = 0; i < fixed_rules.size(); ++i) EXPECT_EQ(route.at("rules").at(i), want_rules[i]) << i;
    const json& servers = document.at("dns").at("servers");
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_EQ(servers[0].at("tag"), "dns-remote");
    EXPECT_EQ(servers[0].at("server"), "1.1.1.1");
    EXPECT_EQ(servers[1].at("tag"), "dns-fallback");
    EXPECT_EQ(servers[1].at("server"), "8.8.8.8");
    for (const json& server : servers) EXPECT_EQ(server.at("detour"), final_tag);

    const json& outbounds = document.at("outbounds");
    EXPECT_EQ(outbounds.back(), json({{"type", "direct"}, {"tag", "direct"}}));
    if (document.contains("endpoints")) {
      EXPECT_EQ(outbounds.size(), 1u);
      EXPECT_EQ(document["endpoints"].at(0).at("tag"), final_tag);
    } else {
      ASSERT_EQ(outbounds.size(), 2u);
      EXPECT_EQ(outbounds[0].at("tag"), "proxy");
      EXPECT_EQ(final_tag, "proxy");
    }
  }
}

TEST(MapEnvelopeGolden, VlessRealityWithoutFlowKey) {
  const SingBoxConfig document = map_golden("vless_reality");
  const json& proxy = testing::proxy_of(document);
  EXPECT_EQ(proxy.at("flow"), "xtls-rprx-vision");
  EXPECT_EQ(proxy.at("packet_encoding"), "xudp");
  EXPECT_EQ(proxy.at("tls").at("utls").at("fingerprint"), "chrome");
  const json& rules = document.at("route").at("rules");
  EXPECT_EQ(rules.back(), json::parse(R"({"ip_cidr": ["::/0"], "action": "reject"})"));
  EXPECT_EQ(rules.at(3), json::parse(R"({"network": "udp", "port": 443, "action": "reject"})"));
  EXPECT_EQ(document.at("dns").at("rules"),
            json::parse(R"([{"query_type": ["AAAA"], "action": "predefined", "rcode": "NOERROR"}])"));
  EXPECT_EQ(testing::excludes_of(document).back(), "203.0.113.10/32");
}

TEST(MapEnvelope, EnvelopeErrorsComeFirst) {
  struct Case {
    const char* name;
    const char* envelope;
    MapperError want;
  };
  const Case cases[] = {
      {"lower-case wg", R"({"transport": "wg", "config": {}})", MapperError::unsupported_transport("wg")},
      {"unknown name", R"({"transport": "VLESS", "config": {}})", MapperError::unsupported_transport("VLESS")},
      {"no transport, no config", R"({})", MapperError::invalid_field("transport")},
      {"transport not a string", R"({"transport": 1, "config": {}})", MapperError::invalid_field("transport")},
      {"blank transport", R"({"transport": "  ", "config": {}})", MapperError::invalid_field("transport")},
      {"envelope an array", R"([{"transport": "WG"}])", MapperError::invalid_field("transport")},
      {"no config", R"({"transport": "WG"})", MapperError::invalid_field("config")},
      {"config a string", R"({"transport": "WG", "config": "{}"})", MapperError::invalid_field("config")},
      {"config an array", R"({"transport": "WG", "config": []})", MapperError::invalid_field("config")},
      {"config null", R"({"transport": "XRAY", "config": null})", MapperError::invalid_field("config")},
      {"unknown name before config", R"({"transport": "wg", "config": []})", MapperError::invalid_field("config")},
      {"trimmed name dispatches", R"({"transport": " SHADOWSOCKS ", "config": {}})",
       MapperError::invalid_field("server.host")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const json envelope = json::parse(c.envelope);
    auto mapped = map_envelope(envelope);
    ASSERT_FALSE(mapped.ok());
    EXPECT_EQ(mapped.error(), c.want);
    EXPECT_EQ(try_map_envelope(envelope), c.want);
  }
  EXPECT_EQ(try_map_envelope(json::parse(read_golden("tuic.payload.json"))), std::nullopt);
}

TEST(MapEnvelope, WgAndAmneziaWgTakeTheSamePath) {
  const char* config = R"({"interface": {"privateKey": "k", "address": "10.8.0.2/32",
                                          "amnezia": {"jc": 4}},
                           "peer": {"publicKey": "p", "endpoint": "203.0.113.5:51820"}})";
  auto wg = map_config("WG", config);
  auto awg = map_config("AMNEZIAWG", config);
  ASSERT_TRUE(wg.ok());
  ASSERT_TRUE(awg.ok());
  EXPECT_EQ(*wg, *awg);
  EXPECT_EQ(testing::endpoint_of(*wg).at("amnezia"), json({{"jc", 4}}));
}

// Copies of payload values recurse, so a config nested without bound could overflow the stack.
TEST(MapEnvelope, RefusesConfigsNestedBeyondAnyPayload) {
  // An undeclared member is ignored at any depth the limit allows: the config counts as level 1.
  const auto wireguard_with_note = [](std::size_t depth) {
    json value = 4;
    for (std::size_t i = 0; i < depth; ++i) value = json::array({std::move(value)});
    return envelope_of("WG", json{{"interface", {{"privateKey", "k"}, {"address", "10.8.0.2/32"}}},
                                  {"peer", {{"publicKey", "p"}, {"endpoint", "203.0.113.5:51820"}}},
                                  {"note", std::move(value)}}
                                 .dump());
  };
  EXPECT_EQ(try_map_envelope(wireguard_with_note(31)), std::nullopt);
  EXPECT_EQ(try_map_envelope(wireguard_with_note(32)), MapperError::invalid_field("config"));

  std::string deep = R"({"transport": "WG", "config": {"interface": {"amnezia": )";
  deep += std::string(200000, '[') + std::string(200000, ']') + "}}}";
  EXPECT_EQ(try_map_envelope(json::parse(deep)), MapperError::invalid_field("config"));
}

// The daemon's build looks names up through the injected resolver.
TEST(MapEnvelope, EveryServerHostGoesThroughTheResolver) {
  std::vector<std::string> asked;
  const HostResolver resolver = [&asked](std::string_view host) -> Result<IpAddress, MapperError> {
    asked.emplace_back(host);
    if (host == "gone.example") return MapperError::unresolved();
    if (host == "v6.example") return *parse_ip_literal("2001:db8::9");
    return parse_server_host(host);
  };

  auto xray = map_envelope(json::parse(read_golden("vmess_ws.payload.json")), resolver);
  ASSERT_TRUE(xray.ok());
  EXPECT_EQ(asked, std::vector<std::string>{"edge.example.net"});

  asked.clear();
  const char* openvpn = R"({"endpoint": {"servers": [{"server": "v6.example", "server_port": 1194},
                                                      {"server": "gone.example", "server_port": 1194}]}})";
  auto survived = map_envelope(envelope_of("OPENVPN", openvpn), resolver);
  ASSERT_TRUE(survived.ok());
  EXPECT_EQ(asked, (std::vector<std::string>{"v6.example", "gone.example"}));
  EXPECT_EQ(testing::endpoint_of(*survived).at("servers"),
            json::parse(R"([{"server": "2001:db8::9", "server_port": 1194}])"));
  EXPECT_EQ(testing::excludes_of(*survived).back(), "2001:db8::9/128");

  const char* shadowsocks = R"({"server": {"host": "gone.example", "port": 8388}, "method": "m", "password": "p"})";
  EXPECT_EQ(try_map_envelope(envelope_of("SHADOWSOCKS", shadowsocks), resolver), MapperError::unresolved());
  const char* all_gone = R"({"endpoint": {"servers": [{"server": "gone.example"}]}})";
  EXPECT_EQ(try_map_envelope(envelope_of("OPENVPN", all_gone), resolver), MapperError::unresolved());
}

}  // namespace
}  // namespace zorv::mapper
