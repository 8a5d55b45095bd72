// A store with every field in use, for round-trip tests and the benchmark. Header-only and
// deterministic: the same sizes always give the same store.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "store/store_data.hpp"

namespace zorv::store::sample {

// Even i gives a server-managed record with location and node fields, odd i an imported one with a
// fingerprint and list id. The other cycles have lengths 3 and 5, so policies and statuses meet
// both kinds. Nothing depends on a clock or on random values.
inline ConfigRecord config_record(std::size_t i) {
  const std::string n = std::to_string(i);
  ConfigRecord r;
  // For odd i the id starts with the same text as server_list_id below, followed by the index: i =
  // 3 gives "list:00112233aabbccdd:3".
  r.config_id = i % 2 ? "list:00112233aabbccdd:" + n : "cfg-" + n;
  r.origin = i % 2 ? RecordOrigin::kUserImported : RecordOrigin::kZorvManaged;
  r.management_policy = i % 2 ? ManagementPolicy::kLocalManaged : ManagementPolicy::kServerManaged;
  r.protocol = kAllProtocols[i % kAllProtocols.size()];
  r.transport = "hysteria2";
  if (i % 2 == 0) {
    r.location_id = "node-" + n;
    r.country_code = "DE";
    r.city_code = "FRA";
    r.node_id = "node-" + n;
    // Quotes and a UTF-8 check mark make the writer handle escapes and multi-byte text.
    r.node_name = "Frankfurt \"" + n + "\" \xE2\x9C\x93";
    r.server_config_id = r.config_id;
    // Counts down from the 32-bit maximum: i = 0 gives 4294967295 and i = 2 gives 4294967293.
    r.revision = static_cast<std::uint32_t>(4294967295u - i);
  } else {
    r.fingerprint = std::string(64, 'a');
    r.import_source = ImportSource::kUri;
    r.endpoint_label = "198.51.100." + std::to_string(i % 250) + ":443";
    r.server_list_id = "list:00112233aabbccdd";
    r.expires_at = 1'800'000'000'000;
  }
  // The tab and the control character 0x01 cannot stand unescaped in a JSON string.
  r.display_name = "Server\t" + n + "/\x01";
  r.encrypted_payload = std::string(558, 'Q') + "==";  // a sealed payload of about 420 bytes
  r.payload_format = i % 2 ? "imported-connect-v1" : "zorv-catalog-v2";
  r.selection_policy = kAllRecordSelectionPolicies[i % 3];
  r.status = kAllRecordStatuses[i % 5];
  // The cast comes before the subtraction because i is unsigned; i = 0 then gives -500 instead of
  // wrapping.
  r.server_priority = static_cast<std::int64_t>(i) - 500;
  r.received_at = 1'700'000'000'000 + static_cast<std::int64_t>(i);
  if (i % 3 == 0) r.last_used_at = -static_cast<std::int64_t>(i);
  if (i % 5 == 1) r.invalid_reason = "NOT_IN_CATALOG";
  r.created_at = 1'700'000'000'000;
  r.updated_at = 1'700'000'000'000 + static_cast<std::int64_t>(i) * 7;
  return r;
}

// One network with `configs` ConfigStats entries, two protocols and one location.
inline NetworkStats network_stats(std::size_t i, std::size_t configs) {
  // The index i picks the protocol and shifts the counters, so networks differ from each other.
  NetworkStats s;
  if (i % 2) s.last_good_config_id = "cfg-" + std::to_string(i);
  s.last_good_at = 1'700'000'000'000 + static_cast<std::int64_t>(i);
  for (std::size_t k = 0; k < configs; ++k) {
    ConfigStats c;
    c.successes = static_cast<std::uint32_t>(i + k);
    c.failures = 4294967295u;
    c.consecutive_failures = static_cast<std::uint32_t>(k % 3);
    // Cycles through three cases: k = 0 gives 812.0, k = 1 leaves the average empty, and k = 2
    // with i = 0 gives about 0.2000025, a fraction with many digits.
    if (k % 3 != 1) c.ewma_connect_ms = k % 3 == 0 ? 812.0 : 0.1 * static_cast<double>(i + k) + 2.5e-6;
    if (k % 3 == 2) c.cooldown_until = 1'700'000'060'000;
    s.configs.emplace("cfg-" + std::to_string(k), c);
  }
  ProtocolStats p;
  p.failures = 3;
  p.consecutive_failures = 3;
  p.suppression_level = 18446744073709551615ull;
  p.suppressed_until = 1'700'001'800'000;
  p.ewma_connect_ms = 1e16;
  s.protocols.emplace(kAllProtocols[i % kAllProtocols.size()], p);
  // emplace does not replace an existing key. If the protocol chosen above is already kOpenvpn,
  // the filled record stays and the network has one protocol entry.
  s.protocols.emplace(Protocol::kOpenvpn, ProtocolStats{});
  s.locations.emplace("location-v1:country:de", LocationStats{7, 1});
  return s;
}

inline ServerList server_list(std::size_t i) {
  ServerList l;
  l.id = "list:" + std::to_string(1000000000000000 + i);
  l.sealed_url = std::string(120, 'B') + "=";
  l.title = "My list " + std::to_string(i);
  if (i % 2) l.expires_at = 1'900'000'000'000;
  l.access = "full";
  for (std::size_t k = 0; k < 8; ++k) {
    // Multiplying by 37 modulo 11 gives the names 0, 4, 8, 1, 5, 9, 2 and 6 for k = 0 to 7: eight
    // different keys, added out of order.
    l.node_tiers.emplace("Node " + std::to_string(k * 37 % 11), k % 2 ? "VIP" : "PREMIUM");
    l.node_selection.emplace("Node " + std::to_string(k), k % 3 == 0);
  }
  l.zorv = i % 2 == 0;
  l.fetched_at = 1'700'000'000'000;
  if (i % 3 == 0) l.last_error = "UNREACHABLE";
  // The first list has 0 here, the second 1.
  l.skipped = i;
  l.added_at = 1'600'000'000'000;
  return l;
}

// A store with every one of its 35 fields away from its default: `records` configurations,
// `config_stats` ConfigStats entries spread over networks of up to 100 each, `lists` server lists.
inline StoreData full_store(std::size_t records, std::size_t config_stats, std::size_t lists) {
  // A size of 0 leaves the matching collection empty, so each must be at least 1 for every field
  // to be filled.
  StoreData d;
  d.schema = 1;
  for (std::size_t i = 0; i < records; ++i) d.records.push_back(config_record(i));
  d.catalog_synced_at = 1'700'000'000'000;
  d.managed_access_denied = true;
  d.subscription = {"premium", "2027-01-01T00:00:00Z"};
  d.selection = Selection::location("location-v1:country:de");
  d.failure_streak = {"location-v1:name:berlin", 2};
  // For 250 entries this makes three networks of 100, 100 and 50. The loop condition keeps i * 100
  // below config_stats, so the unsigned subtraction cannot wrap.
  for (std::size_t i = 0; i * 100 < config_stats; ++i) {
    const std::size_t configs = std::min<std::size_t>(100, config_stats - i * 100);
    d.stats.emplace("net-" + std::to_string(i), network_stats(i, configs));
  }
  d.outbox.push_back(nlohmann::json::parse(R"({"sessionId":"s","bytes":18446744073709551615,"ms":-1,"r":0.5})"));
  // A JSON null is an entry of its own, so the outbox has two elements.
  d.outbox.push_back(nullptr);
  // cfg-0 and net-0 are also the ids of the first configuration and the first statistics network.
  d.active_session = ActiveSession{"s", "a", "cfg-0", "net-0", NetworkType::kCellular, 1, -2, std::nullopt, 3};
  d.api_origins = {"https://api-1.example/", "https://api-2.example/"};
  // This and the later update times are small and mostly distinct, so a time read into the wrong
  // field changes the store.
  d.api_origins_updated_at = 5;
  d.tokens = {{"account", "AQIDBA=="}, {"vpn", "BAUGBw=="}};
  d.traffic_usage.days = {{"2026-12-13", 18446744073709551615ull}, {"2026-12-14", 0}};
  d.traffic_usage.sent = {{"2026-12-13", 5}};
  d.traffic_usage.meter = Meter{"a", 123};
  // nlohmann::json sorts object keys, so "a" comes before "z" when this value is walked, unlike in
  // the text.
  d.attempts.push_back(nlohmann::json::parse(R"({"z":[1,2.25,{"b":true,"a":null}],"a":"x"})"));
  d.app_split = {true, {AppEntry{"tg", "Telegram", "/opt/telegram/", true, true}}, "accepted"};
  d.routes.emplace("12", RouteInfo{"VIP", 59999, "2001:db8::1", "Berlin"});
  d.routes.emplace("-7", RouteInfo{});
  d.routes_updated_at = 6;
  Background b{"Berlin", "DE", "Berlin", "https://img/d", std::nullopt, {}};
  // The photos must be added before b goes into the list below, which takes a copy.
  b.photos.emplace("1200", PhotoVariants{"d", "n", "ad", "an"});
  b.photos.emplace("941", PhotoVariants{});
  d.backgrounds = {b, Background{}};
  d.backgrounds_updated_at = 7;
  d.support.messages = {SupportMessage{-3, "SUPPORT", "ANSWER", "line\nnext", 9, "t1", "t2"},
                        SupportMessage{4, "USER", "IDEA", "", std::nullopt, "t3", std::nullopt}};
  d.support.read_up_to_id = 4;
  d.support.refreshed_at = 8;
  d.support.load_failed = true;
  d.telegram_proxies = {TelegramProxy{"Telegram proxy", "tg://proxy?server=a&port=1", "https://t.me/proxy"}};
  d.telegram_proxies_at = 9;
  d.referral = ReferralSummary{3, -3};
  for (std::size_t i = 0; i < lists; ++i) d.server_lists.push_back(server_list(i));
  d.selection_policy = nlohmann::json::parse(R"({"version":2,"weights":{"latency":0.25,"success":1e-7}})");
  d.selection_policy_at = 10;
  d.selection_hints.emplace("CELLULAR", nlohmann::json::parse(R"({"hysteria2First":["n1"]})"));
  // The key is present with a null value, which differs from having no hint for WIFI.
  d.selection_hints.emplace("WIFI", nullptr);
  d.selection_hint_at = {{"CELLULAR", 11}, {"WIFI", 12}};
  d.hysteria2_first = {"n1", "n2"};
  d.hysteria2_first_at = 13;
  d.hysteria2_first_network = "CELLULAR";
  d.site_marks.emplace("net-0|n1", SiteMark{14, std::nullopt, 4294967295u});
  d.site_marks.emplace("net-1|n2", SiteMark{});
  // Covers a negative, a zero and a positive time.
  d.switch_times = {-5, 0, 42};
  d.auth_rejected_until = {{"cfg-1", 1'700'003'600'000}};
  return d;
}

}  // namespace zorv::store::sample
