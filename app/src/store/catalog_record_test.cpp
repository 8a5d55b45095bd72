#include "store/catalog_record.hpp"

#include <string>

#include <gtest/gtest.h>

#include "store/envelope.hpp"
#include "store/sealed_payload.hpp"
#include "store/sealed_test_support.hpp"

namespace zorv::store {
namespace {

using nlohmann::json;
using testing::test_key;

constexpr std::int64_t kNow = 1'700'000'000'000;

const json kXrayConfig = json::parse(R"({"server": {"host": "203.0.113.7", "port": 443, "realityPublicKey": "pk",
                                                     "udpReady": true},
                                          "user": {"uuid": "u-1", "password": "pw"}})");
const json kTuicConfig = json::parse(R"({"server": {"host": "203.0.113.20", "port": 443},
                                          "user": {"uuid": "u-1", "password": "pw"}})");
const json kHysteriaConfig = json::parse(R"({"server": {"host": "203.0.113.30", "port": 443},
                                              "user": {"password": "pw"}})");
const json kWgConfig = json::parse(R"({"interface": {"privateKey": "k", "address": "10.8.0.2/32"},
                                        "peer": {"publicKey": "p", "endpoint": "203.0.113.5:51820"}})");

json item_with(const json& changes) {
  json item = {{"transport", "XRAY"},  {"serverConfigId", "zorv-v1:XRAY:12:0"},
               {"nodeId", "1042"},     {"revision", 1},
               {"protocol", "XRAY"},   {"status", "ACTIVE"},
               {"config", kXrayConfig}};
  for (const auto& [key, value] : changes.items()) {
    if (value.is_null())
      item.erase(key);
    else
      item[key] = value;
  }
  return item;
}

Result<ConfigRecord, CatalogRecordError> build(const json& item) {
  return build_catalog_record(test_key(4), item, kNow);
}

// "OK" or the failing field's name.
std::string outcome_of(const json& item) {
  auto r = build(item);
  if (r.ok()) return "OK";
  return (r.error().kind == CatalogRecordErrorKind::kSeal ? "seal:" : "") + r.error().text;
}

ConfigRecord built(const json& item) {
  auto r = build(item);
  EXPECT_TRUE(r.ok()) << r.error().text;
  return r.ok() ? *r : ConfigRecord{};
}

TEST(CatalogRecord, BuildsASealedManagedRecord) {
  const ConfigRecord r = built(item_with({{"countryCode", "de"},
                                          {"city", "BER"},
                                          {"nodeName", "ber-1"},
                                          {"displayName", "Berlin 1"},
                                          {"serverPriority", 7},
                                          {"selectionPolicy", "MANUAL_ONLY"},
                                          {"extra", 1}}));
  EXPECT_EQ(r.config_id, "zorv-v1:XRAY:12:0");
  EXPECT_EQ(r.server_config_id, "zorv-v1:XRAY:12:0");
  EXPECT_EQ(r.origin, RecordOrigin::kZorvManaged);
  EXPECT_EQ(r.management_policy, ManagementPolicy::kServerManaged);
  EXPECT_EQ(r.protocol, Protocol::kXray);
  EXPECT_EQ(r.transport, "XRAY");
  EXPECT_EQ(r.location_id, "1042");
  EXPECT_EQ(r.node_id, "1042");
  EXPECT_EQ(r.country_code, "DE");
  EXPECT_EQ(r.city_code, "BER");
  EXPECT_EQ(r.node_name, "ber-1");
  EXPECT_EQ(r.revision, 1u);
  EXPECT_EQ(r.display_name, "Berlin 1");
  EXPECT_EQ(r.payload_format, "zorv-catalog-v2");
  EXPECT_EQ(r.selection_policy, RecordSelectionPolicy::kManualOnly);
  EXPECT_EQ(r.status, RecordStatus::kActive);
  EXPECT_EQ(r.server_priority, 7);
  EXPECT_EQ(r.invalid_reason, std::nullopt);
  EXPECT_EQ(r.received_at, kNow);
  EXPECT_EQ(r.created_at, kNow);
  EXPECT_EQ(r.updated_at, kNow);
  EXPECT_FALSE(r.fingerprint || r.expires_at || r.last_used_at || r.import_source || r.endpoint_label ||
               r.server_list_id);

  auto opened = open_config_payload(test_key(4), r);
  ASSERT_TRUE(opened.ok()) << opened.error().code;
  EXPECT_EQ(*opened, (json{{"config", kXrayConfig}, {"transport", "XRAY"}}));
  ConfigRecord as_user = r;
  as_user.origin = RecordOrigin::kUserImported;
  EXPECT_EQ(open_config_payload(test_key(4), as_user).error().code.text(), "DECRYPT_FAILED");
}

// The real mapper decides invalidReason; a payload that does not map is still sealed.
TEST(CatalogRecord, InvalidReasonComesFromTheMapper) {
  json xray_without_host = kXrayConfig;
  xray_without_host["server"].erase("host");
  json tuic_without_host = kTuicConfig;
  tuic_without_host["server"].erase("host");
  json wg_without_endpoint = kWgConfig;
  wg_without_endpoint["peer"].erase("endpoint");
  struct Case {
    const char* name;
    const char* transport;
    const char* protocol;
    json config;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"xray", "XRAY", "XRAY", kXrayConfig, std::nullopt},
      {"tuic", "TUIC", "TUIC", kTuicConfig, std::nullopt},
      {"hysteria2", "HYSTERIA2", "HYSTERIA2", kHysteriaConfig, std::nullopt},
      {"wireguard", "WG", "WIREGUARD", kWgConfig, std::nullopt},
      {"xray without server.host", "XRAY", "XRAY", xray_without_host, "CONFIG_INVALID"},
      {"tuic without server.host", "TUIC", "TUIC", tuic_without_host, "CONFIG_INVALID"},
      {"wireguard without endpoint", "WG", "WIREGUARD", wg_without_endpoint, "CONFIG_INVALID"},
      {"empty config", "HYSTERIA2", "HYSTERIA2", json::object(), "CONFIG_INVALID"},
      {"xhttp has no handler", "XRAY_XHTTP", "XRAY", kXrayConfig, "UNSUPPORTED_TRANSPORT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = std::string("zorv-v1:") + c.transport + ":12:0";
    const ConfigRecord r = built(item_with(
        {{"transport", c.transport}, {"protocol", c.protocol}, {"serverConfigId", id}, {"config", c.config}}));
    EXPECT_EQ(r.invalid_reason, c.want);
    auto opened = open_config_payload(test_key(4), r);
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(opened->at("config"), c.config);
  }
}

TEST(CatalogRecord, ServerConfigIdForm) {
  struct Case {
    const char* transport;
    const char* id;
    const char* want;
  };
  const Case cases[] = {
      {"XRAY", "zorv-v1:XRAY:12:0", "OK"},
      {"XRAY", "zorv-v1:XRAY:1234567890:0", "OK"},
      {"XRAY", "zorv-v1:XRAY:12:3", "serverConfigId"},
      {"XRAY", "zorv-v1:XRAY:012:0", "serverConfigId"},
      {"XRAY", "zorv-v1:XRAY:0:0", "serverConfigId"},
      {"XRAY", "zorv-v1:XRAY:12345678901:0", "serverConfigId"},
      {"XRAY", "zorv-v1:XRAY:12:00", "serverConfigId"},
      {"XRAY", "zorv-v1:WG:12:0", "serverConfigId"},
      {"XRAY", "zorv-v1:xray:12:0", "serverConfigId"},
      {"XRAY", "zorv-v2:XRAY:12:0", "serverConfigId"},
      {"XRAY", "zorv-v1:XRAY:12:0:0", "serverConfigId"},
      {"XRAY", "zorv-v1:XRAY:12", "serverConfigId"},
      {"XRAY", "zorv-v1:XRAY:12:", "serverConfigId"},
      {"XRAY", "zorv-v1:XRAY:+12:0", "serverConfigId"},
      {"XRAY", " zorv-v1:XRAY:12:0", "serverConfigId"},
      {"XRAY_XHTTP", "zorv-v1:XRAY_XHTTP:12:3", "OK"},
      {"XRAY_XHTTP", "zorv-v1:XRAY_XHTTP:12:1234567890", "OK"},
      {"XRAY_XHTTP", "zorv-v1:XRAY_XHTTP:12:03", "serverConfigId"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(outcome_of(item_with({{"transport", c.transport}, {"serverConfigId", c.id}})), c.want);
  }
  EXPECT_EQ(outcome_of(item_with({{"serverConfigId", 12}})), "serverConfigId");
}

TEST(CatalogRecord, RevisionIsAnIntegerFromOneTo2To32Minus1) {
  struct Case {
    const char* name;
    json revision;
    const char* want;
  };
  const Case cases[] = {
      {"1", 1, "OK"},
      {"max", 4294967295u, "OK"},
      {"0", 0, "revision"},
      {"-1", -1, "revision"},
      {"1.5", 1.5, "revision"},
      {"1.0", json::parse("1.0"), "revision"},
      {"text", "7", "revision"},
      {"above max", 4294967296u, "revision"},
      {"missing", nullptr, "revision"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome_of(item_with({{"revision", c.revision}})), c.want);
  }
  EXPECT_EQ(built(item_with({{"revision", 4294967295u}})).revision, 4294967295u);
}

// The first failing check names its key, whatever fails after it.
TEST(CatalogRecord, ChecksRunInOrder) {
  struct Case {
    const char* name;
    json item;
    const char* want;
  };
  const Case cases[] = {
      {"not an object", json::array({"XRAY"}), "transport"},
      {"everything missing", json::object(), "transport"},
      {"transport not a string", item_with({{"transport", 1}, {"serverConfigId", 2}}), "transport"},
      {"id before node", item_with({{"serverConfigId", "x"}, {"nodeId", "x"}}), "serverConfigId"},
      {"node before revision", item_with({{"nodeId", "12a"}, {"revision", 0}}), "nodeId"},
      {"empty node", item_with({{"nodeId", ""}}), "nodeId"},
      {"17-digit node", item_with({{"nodeId", "12345678901234567"}}), "nodeId"},
      {"numeric node", item_with({{"nodeId", 1042}}), "nodeId"},
      {"16-digit node with leading zero", item_with({{"nodeId", "0000000000000042"}}), "OK"},
      {"revision before protocol", item_with({{"revision", 0}, {"protocol", "NOPE"}}), "revision"},
      {"vmess transport once id, node and revision passed",
       item_with({{"transport", "VMESS"}, {"serverConfigId", "zorv-v1:VMESS:12:0"}, {"protocol", "VMESS"}}),
       "transport"},
      {"shadowsocks is no catalogue transport",
       item_with(
           {{"transport", "SHADOWSOCKS"}, {"serverConfigId", "zorv-v1:SHADOWSOCKS:12:0"}, {"protocol", "SHADOWSOCKS"}}),
       "transport"},
      {"unreadable protocol before the transport",
       item_with({{"transport", "VMESS"}, {"serverConfigId", "zorv-v1:VMESS:12:0"}, {"protocol", "vmess"}}),
       "protocol"},
      {"missing protocol", item_with({{"protocol", nullptr}}), "protocol"},
      {"protocol object form", item_with({{"protocol", {{"XRAY", nullptr}}}}), "OK"},
      {"xhttp with xray", item_with({{"transport", "XRAY_XHTTP"}, {"serverConfigId", "zorv-v1:XRAY_XHTTP:1:2"}}), "OK"},
      {"xhttp with vmess",
       item_with({{"transport", "XRAY_XHTTP"}, {"serverConfigId", "zorv-v1:XRAY_XHTTP:1:2"}, {"protocol", "VMESS"}}),
       "protocol"},
      {"wg needs wireguard", item_with({{"transport", "WG"}, {"serverConfigId", "zorv-v1:WG:1:0"}}), "protocol"},
      {"protocol before status", item_with({{"protocol", "TUIC"}, {"status", "EXPIRED"}}), "protocol"},
      {"status object form", item_with({{"status", {{"ACTIVE", nullptr}}}}), "OK"},
      {"status object with a value", item_with({{"status", {{"ACTIVE", 1}}}}), "status"},
      {"status object with two keys", item_with({{"status", {{"ACTIVE", nullptr}, {"REVOKED", nullptr}}}}), "status"},
      {"expired", item_with({{"status", "EXPIRED"}}), "status"},
      {"invalid", item_with({{"status", "INVALID"}}), "status"},
      {"lower-case status", item_with({{"status", "active"}}), "status"},
      {"missing status", item_with({{"status", nullptr}}), "status"},
      {"active without config", item_with({{"config", nullptr}}), "config"},
      {"active config an array", item_with({{"config", json::array()}}), "config"},
      {"disabled without config", item_with({{"status", "DISABLED"}, {"config", nullptr}}), "OK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome_of(c.item), c.want);
  }
}

TEST(CatalogRecord, WithdrawnItemsSealAnEmptyConfig) {
  for (const char* status : {"REVOKED", "DISABLED"}) {
    SCOPED_TRACE(status);
    for (const json& config : {json(nullptr), kXrayConfig}) {
      const ConfigRecord r = built(item_with({{"status", status},
                                              {"config", config},
                                              {"transport", "WG"},
                                              {"serverConfigId", "zorv-v1:WG:12:0"},
                                              {"protocol", "WIREGUARD"}}));
      EXPECT_EQ(r.invalid_reason, std::nullopt);
      auto opened = open_config_payload(test_key(4), r);
      ASSERT_TRUE(opened.ok());
      EXPECT_EQ(*opened, (json{{"config", json::object()}, {"transport", "WG"}}));
    }
  }
}

TEST(CatalogRecord, OptionalTexts) {
  struct Case {
    const char* name;
    json changes;
    std::optional<std::string> country;
    std::optional<std::string> node_name;
    std::string display_name;
  };
  const std::string long_name(200, 'n');
  std::string long_accented;
  for (int i = 0; i < 200; ++i) long_accented += "\xC3\xA9";
  const Case cases[] = {
      {"nothing given", json::object(), std::nullopt, std::nullopt, "XRAY / 1042"},
      {"country between blanks", {{"countryCode", " de "}}, "DE", std::nullopt, "XRAY / 1042"},
      {"three letters", {{"countryCode", "DEU"}}, std::nullopt, std::nullopt, "XRAY / 1042"},
      {"letter and digit", {{"countryCode", "D3"}}, std::nullopt, std::nullopt, "XRAY / 1042"},
      {"empty country", {{"countryCode", ""}}, std::nullopt, std::nullopt, "XRAY / 1042"},
      {"null text", {{"countryCode", "null"}}, std::nullopt, std::nullopt, "XRAY / 1042"},
      {"country not a string", {{"countryCode", 49}}, std::nullopt, std::nullopt, "XRAY / 1042"},
      {"node name kept", {{"nodeName", " node-1_A "}}, std::nullopt, "node-1_A", "node-1_A"},
      {"node name with a blank", {{"nodeName", "Node 1"}}, std::nullopt, std::nullopt, "Node 1"},
      {"node name of 65 bytes", {{"nodeName", std::string(65, 'a')}}, std::nullopt, std::nullopt, std::string(65, 'a')},
      {"display name wins", {{"nodeName", "n1"}, {"displayName", " Berlin "}}, std::nullopt, "n1", "Berlin"},
      {"blank display name", {{"nodeName", "n1"}, {"displayName", "  "}}, std::nullopt, "n1", "n1"},
      {"200 characters cut to 128", {{"displayName", long_name}}, std::nullopt, std::nullopt, std::string(128, 'n')},
      {"cut counts characters, not bytes",
       {{"displayName", long_accented}},
       std::nullopt,
       std::nullopt,
       long_accented.substr(0, 256)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ConfigRecord r = built(item_with(c.changes));
    EXPECT_EQ(r.country_code, c.country);
    EXPECT_EQ(r.node_name, c.node_name);
    EXPECT_EQ(r.display_name, c.display_name);
  }
  EXPECT_EQ(built(item_with({{"city", " null "}})).city_code, std::nullopt);
  EXPECT_EQ(built(item_with({{"city", " FRA "}})).city_code, "FRA");
}

TEST(CatalogRecord, PriorityAndSelectionPolicy) {
  struct Case {
    const char* name;
    json priority;
    std::int64_t want;
  };
  const Case cases[] = {
      {"negative kept", -5, -5},
      {"largest i64", json::parse("9223372036854775807"), 9223372036854775807},
      {"above i64", json::parse("9223372036854775808"), 0},
      {"fraction", json::parse("2.0"), 0},
      {"text", "3", 0},
      {"missing", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(built(item_with({{"serverPriority", c.priority}})).server_priority, c.want);
  }
  EXPECT_EQ(built(item_with({{"selectionPolicy", "MANUAL_ONLY"}})).selection_policy,
            RecordSelectionPolicy::kManualOnly);
  for (const json& other :
       {json("manual_only"), json(" MANUAL_ONLY"), json("DISABLED"), json({{"MANUAL_ONLY", nullptr}})}) {
    EXPECT_EQ(built(item_with({{"selectionPolicy", other}})).selection_policy, RecordSelectionPolicy::kAuto);
  }
}

TEST(CatalogRecord, SealFailureCarriesTheEnvelopeCode) {
  json huge = kXrayConfig;
  huge["blob"] = std::string(kMaxPlaintextBytes, 'x');
  EXPECT_EQ(outcome_of(item_with({{"config", huge}})), "seal:PAYLOAD_SIZE");
}

// A service reply can nest without bound; the depth is measured before the config is copied, and
// a config whose sealed payload would not open again (payloads nest at most 127 levels, the
// payload object being the first) is refused.
TEST(CatalogRecord, ConfigDepthIsCheckedBeforeTheCopy) {
  // Built and handed over by moves only: a copy of the deepest one would itself overflow the stack.
  const auto item_with_nested_config = [](std::size_t arrays) {
    json item = item_with({});
    json* innermost = &(item["config"]["note"] = json::array());
    for (std::size_t i = 1; i < arrays; ++i) innermost = &innermost->emplace_back(json::array());
    return item;
  };
  // The config is level 2 of the payload and its "note" level 3.
  const ConfigRecord deepest = built(item_with_nested_config(125));
  auto opened = open_config_payload(test_key(4), deepest);
  ASSERT_TRUE(opened.ok()) << opened.error().code;
  EXPECT_EQ(outcome_of(item_with_nested_config(126)), "config");
  EXPECT_EQ(outcome_of(item_with_nested_config(100000)), "config");
}

}  // namespace
}  // namespace zorv::store
