#include "store/imported_records.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json/json_text.hpp"
#include "store/envelope.hpp"
#include "store/fingerprint.hpp"
#include "store/sealed_payload.hpp"
#include "store/sealed_test_support.hpp"
#include "store/store_test_support.hpp"

namespace zorv::store {
namespace {

using nlohmann::json;
using testing::ids_of;
using testing::test_key;
using testing::user_record;

constexpr std::string_view kList = "list:0011223344556677";
constexpr std::int64_t kT0 = 1'700'000'000'000;
constexpr std::int64_t kT1 = 1'700'000'100'000;

json wg_payload(std::string_view host) {
  return {{"transport", "WG"}, {"config", {{"peer", {{"endpoint", std::string(host) + ":51820"}}}}}};
}

ServerListEntry entry(std::string name, json payload, PayloadTransport transport = PayloadTransport::kWg) {
  ServerListEntry e;
  e.suggested_name = std::move(name);
  e.endpoint_label = "203.0.113.5:51820";
  e.payload = std::move(payload);
  e.transport = transport;
  return e;
}

ParsedServerList fetch(std::vector<ServerListEntry> entries) {
  ParsedServerList parsed;
  parsed.entries = std::move(entries);
  parsed.expires_at = 1'800'000'000'000;
  parsed.title = "My list";
  parsed.access = "full";
  parsed.node_tiers = {{"1", "VIP"}};
  parsed.node_selection = {{"1", true}};
  parsed.skipped = 3;
  return parsed;
}

class ImportedRecordsTest : public ::testing::Test {
 protected:
  const VaultKey key_ = test_key(7);
  StoreData data_;

  ImportedRecordsTest() {
    ServerList list;
    list.id = std::string(kList);
    list.sealed_url = "sealed";
    list.zorv = true;
    list.added_at = 5;
    list.last_error = "UNREACHABLE";
    list.title = "old title";
    data_.server_lists = {list};
  }

  std::optional<std::string> build(ParsedServerList parsed, std::int64_t now = kT0) {
    auto r = build_imported_records(data_, key_, kList, std::move(parsed), now);
    EXPECT_TRUE(r.ok()) << r.error().code;
    return r.ok() ? *r : std::nullopt;
  }
};

TEST_F(ImportedRecordsTest, NewRecordIsSealedAndFilledFromTheEntry) {
  const json payload = wg_payload("203.0.113.5");
  const std::optional<std::string> first = build(fetch({entry("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA Berlin", payload)}));

  const std::string fingerprint = compute_fingerprint(key_, zorv::json::to_json_text(payload)).value();
  ASSERT_EQ(data_.records.size(), 1u);
  const ConfigRecord& r = data_.records[0];
  EXPECT_EQ(first, std::string(kList) + ":" + fingerprint);
  EXPECT_EQ(r.config_id, std::string(kList) + ":" + fingerprint);
  EXPECT_EQ(r.fingerprint, fingerprint);
  EXPECT_EQ(r.origin, RecordOrigin::kUserImported);
  EXPECT_EQ(r.management_policy, ManagementPolicy::kLocalManaged);
  EXPECT_EQ(r.protocol, Protocol::kWireguard);
  EXPECT_EQ(r.transport, "WG");
  EXPECT_EQ(r.country_code, "DE");
  EXPECT_EQ(r.display_name, "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA Berlin");
  EXPECT_EQ(r.payload_format, "imported-connect-v1");
  EXPECT_EQ(r.selection_policy, RecordSelectionPolicy::kManualOnly);
  EXPECT_EQ(r.status, RecordStatus::kActive);
  EXPECT_EQ(r.server_priority, 0);
  EXPECT_EQ(r.received_at, kT0);
  EXPECT_EQ(r.created_at, kT0);
  EXPECT_EQ(r.updated_at, kT0);
  EXPECT_EQ(r.expires_at, 1'800'000'000'000);
  EXPECT_EQ(r.import_source, ImportSource::kUri);
  EXPECT_EQ(r.endpoint_label, "203.0.113.5:51820");
  EXPECT_EQ(r.server_list_id, std::string(kList));
  EXPECT_FALSE(r.location_id || r.city_code || r.node_id || r.node_name || r.server_config_id || r.revision ||
               r.invalid_reason || r.last_used_at);
  auto opened = open_config_payload(key_, r);
  ASSERT_TRUE(opened.ok()) << opened.error().code;
  EXPECT_EQ(*opened, payload);
}

TEST_F(ImportedRecordsTest, ProtocolFollowsTheTransport) {
  build(fetch({entry("a", wg_payload("a")),
               entry("b", {{"transport", "VMESS"}, {"config", json::object()}}, PayloadTransport::kVmess),
               entry("c", {{"transport", "AMNEZIAWG"}, {"config", json::object()}}, PayloadTransport::kAmneziawg)}));
  ASSERT_EQ(data_.records.size(), 3u);
  EXPECT_EQ(data_.records[0].protocol, Protocol::kWireguard);
  EXPECT_EQ(data_.records[1].protocol, Protocol::kVmess);
  EXPECT_EQ(data_.records[1].transport, "VMESS");
  EXPECT_EQ(data_.records[2].protocol, Protocol::kAmneziawg);
}

TEST(CountryCodeFromName, FirstAdjacentPairOfRegionalIndicators) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"German flag and city", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA Berlin", "DE"},
      {"two flags after text, US first", "Fast \xF0\x9F\x87\xBA\xF0\x9F\x87\xB8\xF0\x9F\x87\xAC\xF0\x9F\x87\xA7", "US"},
      {"single regional indicator", "\xF0\x9F\x87\xA9 Berlin", std::nullopt},
      {"indicators apart", "\xF0\x9F\x87\xA9 \xF0\x9F\x87\xAA", std::nullopt},
      {"lone indicator then a flag", "\xF0\x9F\x87\xA6x\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5", "JP"},
      {"Z and Z", "\xF0\x9F\x87\xBF\xF0\x9F\x87\xBF", "ZZ"},
      {"no flag", "Berlin DE", std::nullopt},
      {"ill-formed bytes around a flag", "\xFF\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", "FR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(country_code_from_name(c.text), c.want);
  }
}

TEST_F(ImportedRecordsTest, EqualPayloadsGiveOneRecordNamedAfterTheFirst) {
  json reordered = json::parse(R"({"config":{"peer":{"endpoint":"203.0.113.5:51820"}},"transport":"WG"})");
  build(fetch({entry("first", wg_payload("203.0.113.5")), entry("other", wg_payload("198.51.100.1")),
               entry("second", reordered)}));
  ASSERT_EQ(data_.records.size(), 2u);
  EXPECT_EQ(data_.records[0].display_name, "first");
  EXPECT_EQ(data_.records[1].display_name, "other");
}

TEST_F(ImportedRecordsTest, RefetchKeepsRecordsAsTheyWereAndMovesThemToTheEnd) {
  build(fetch({entry("a", wg_payload("a")), entry("b", wg_payload("b"))}));
  data_.records[0].last_used_at = kT0 + 1;
  data_.records.push_back(user_record(key_, "imported:x"));
  const std::vector<ConfigRecord> before(data_.records.begin(), data_.records.begin() + 2);

  ParsedServerList again = fetch({entry("a renamed", wg_payload("a")), entry("b", wg_payload("b"))});
  again.expires_at = 1'900'000'000'000;
  const std::optional<std::string> first = build(std::move(again), kT1);

  ASSERT_EQ(data_.records.size(), 3u);
  EXPECT_EQ(data_.records[0].config_id, "imported:x");
  EXPECT_EQ(data_.records[1], before[0]);  // name, times, expiry and sealed payload unchanged
  EXPECT_EQ(data_.records[2], before[1]);
  EXPECT_EQ(first, before[0].config_id);
}

TEST_F(ImportedRecordsTest, ChangedPayloadGetsANewIdAndTheOldRecordGoes) {
  build(fetch({entry("a", wg_payload("a"))}));
  const std::string old_id = data_.records[0].config_id;
  data_.selection = Selection::imported(old_id);

  build(fetch({entry("a", wg_payload("a2"))}), kT1);
  ASSERT_EQ(data_.records.size(), 1u);
  EXPECT_NE(data_.records[0].config_id, old_id);
  EXPECT_EQ(data_.records[0].created_at, kT1);
  EXPECT_EQ(data_.selection, Selection::automatic());
}

TEST_F(ImportedRecordsTest, EmptyFetchRemovesTheListsRecordsAndStillUpdatesTheList) {
  ServerList other;
  other.id = "list:other";
  data_.server_lists.push_back(other);
  data_.records = {user_record(key_, "keep")};
  build(fetch({entry("a", wg_payload("a"))}));
  data_.selection = Selection::location("42");

  ParsedServerList empty;
  empty.title = "New title";
  empty.skipped = 9;
  EXPECT_EQ(build(std::move(empty), kT1), std::nullopt);

  EXPECT_EQ(ids_of(data_), std::vector<std::string>{"keep"});
  EXPECT_EQ(data_.selection, Selection::location("42"));
  const ServerList& list = data_.server_lists[0];
  EXPECT_EQ(list.title, "New title");
  EXPECT_EQ(list.expires_at, std::nullopt);
  EXPECT_EQ(list.access, std::nullopt);
  EXPECT_TRUE(list.node_tiers.empty());
  EXPECT_EQ(list.fetched_at, kT1);
  EXPECT_EQ(list.last_error, std::nullopt);
  EXPECT_EQ(list.skipped, 9u);
  EXPECT_EQ(list.sealed_url, "sealed");
  EXPECT_TRUE(list.zorv);
  EXPECT_EQ(list.added_at, 5);
  EXPECT_EQ(data_.server_lists[1], other);
}

TEST_F(ImportedRecordsTest, ListEntryTakesTheFetchedValues) {
  build(fetch({}));
  const ServerList& list = data_.server_lists[0];
  EXPECT_EQ(list.expires_at, 1'800'000'000'000);
  EXPECT_EQ(list.title, "My list");
  EXPECT_EQ(list.access, "full");
  EXPECT_EQ(list.node_tiers, (std::map<std::string, std::string>{{"1", "VIP"}}));
  EXPECT_EQ(list.node_selection, (std::map<std::string, bool>{{"1", true}}));
  EXPECT_EQ(list.skipped, 3u);
}

TEST_F(ImportedRecordsTest, FailedSealLeavesTheStoreUntouched) {
  build(fetch({entry("a", wg_payload("a"))}));
  data_.selection = Selection::imported(data_.records[0].config_id);
  const StoreData before = data_;

  const json huge = {{"transport", "WG"}, {"config", {{"blob", std::string(kMaxPlaintextBytes, 'x')}}}};
  auto r = build_imported_records(data_, key_, kList, fetch({entry("b", wg_payload("b")), entry("huge", huge)}), kT1);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().code.text(), "PAYLOAD_SIZE");
  EXPECT_EQ(data_, before);
}

}  // namespace
}  // namespace zorv::store
