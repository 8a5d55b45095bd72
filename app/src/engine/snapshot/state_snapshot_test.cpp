/*
 * Tests the state snapshot at three levels. The golden tests compare the full JSON text, two of
 * them from a real engine built by EngineTestBed and one from a record filled by hand. Others
 * build a snapshot from an engine and look at single fields that depend on the clock, the helper's
 * version or the stored messages. The rest call the deriving functions straight on a StoreData,
 * with no engine at all.
 */
#include "engine/snapshot/state_snapshot.hpp"

#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "engine/testing/engine_test_bed.hpp"

namespace zorv::engine {
namespace {

using testing::EngineTestBed;

// Adjacent raw literals join into one text without line breaks, as the writer's output has none.
// Two tests rest on it, so a key added to the serializer or moved there has to be changed here as
// well.
constexpr std::string_view kEmptySnapshot =
    R"({"appVersion":"0.3.0","deviceShort":"01234567","connection":{"status":"idle","configId":null,)"
    R"("locationId":null,"name":null,"protocol":null,"connectedAt":null,"errorCode":null,"error":null,)"
    R"("rxBytes":null,"txBytes":null,"countryCode":null},"prompt":null,"selection":{"mode":"auto"},)"
    R"("locations":[],"imported":[],"serverLists":[],"plan":null,"subscriptionEndsAt":null,"accessDenied":false,)"
    R"("catalogSyncedAt":null,"sync":{"running":false,"error":null},"helperAvailable":false,)"
    R"("helperOutdated":false,"appimage":false,"keyStorage":"file","split":{"enabled":false,"apps":[],)"
    R"("recommendation":[]},"supportUnread":0,"usageToday":0,"online":false,"selectionGroup":null})";

TEST(StateSnapshot, EmptyEngineGolden) {
  EngineTestBed bed;
  auto engine = bed.make_engine();
  EXPECT_EQ(serialize_state_snapshot(build_state_snapshot(*engine)), kEmptySnapshot);
}

// Swaps only the start of the connection object in the empty text, so it also shows that a failed
// connect leaves the rest of the snapshot as it was.
TEST(StateSnapshot, AfterAFailedConnectGolden) {
  EngineTestBed bed;
  auto engine = bed.make_engine();
  engine->set_connection_failed("NO_INTERNET", "no network");
  std::string want{kEmptySnapshot};
  const std::string idle =
      R"({"status":"idle","configId":null,"locationId":null,"name":null,"protocol":null,"connectedAt":null,)"
      R"("errorCode":null,"error":null,)";
  const std::string failed =
      R"({"status":"failed","configId":null,"locationId":null,"name":null,"protocol":null,"connectedAt":null,)"
      R"("errorCode":"NO_INTERNET","error":"no network",)";
  // The text in idle must occur in kEmptySnapshot letter for letter: on a miss find gives npos,
  // and replace then throws std::out_of_range instead of failing the comparison.
  want.replace(want.find(idle), idle.size(), failed);
  EXPECT_EQ(serialize_state_snapshot(build_state_snapshot(*engine)), want);
}

// Exercises the serializer alone, so values need not make sense together. Fields that are not set
// here appear in the expected text with their defaults, such as "optimal":false and a null
// address.
TEST(StateSnapshot, FilledRecordWritesEveryPart) {
  StateSnapshot s;
  s.app_version = "0.3.0";
  s.device_short = "abcdef01";
  // The values are positional and follow the field order of ConnectionView: the two std::nullopt
  // are the error code and the error, then 10 and 20 are the received and sent bytes. They differ
  // so that swapped fields would show in the text.
  s.connection = ConnectionView{ConnectionStatus::kConnected,
                                "cfg",
                                "location-v1:country:DE",
                                "Berlin",
                                Protocol::kHysteria2,
                                1'700'000'000'000,
                                std::nullopt,
                                std::nullopt,
                                10,
                                20,
                                "DE"};
  s.prompt = ConnectPrompt{"SERVER_DISABLED", "location-v1:country:DE", "Germany"};
  s.selection = store::Selection::location("location-v1:country:DE");
  LocationView v;
  v.id = "location-v1:country:DE";
  v.name = "Germany";
  v.country_code = "DE";
  v.protocols = {Protocol::kHysteria2, Protocol::kXray};
  v.available = true;
  v.tier = "VIP";
  v.latency_ms = 40;
  v.servers = 2;
  v.hosts = {"203.0.113.1", "203.0.113.2"};
  s.locations = {v};
  // Positional as well: the std::nullopt is the country code, followed by the list id and the
  // tier.
  s.imported = {ImportedView{"imp", "Mine", Protocol::kTrojan, "h:443", std::nullopt, "list:x", "VIP"}};
  // Here false is the zorv flag, 5 the expiry, 6 the fetch time and 3 the number skipped.
  s.server_lists = {ServerListView{"list:x", "Mine", false, 5, 6, "UNREACHABLE", 3}};
  s.plan = "PRO";
  s.sync = SyncState{true, "API_UNAVAILABLE"};
  s.key_storage = "secretService";
  s.split.enabled = true;
  s.split.apps = {store::AppEntry{"id", "App", "/usr/bin/app", true, false}};
  s.support_unread = 2;
  s.usage_today = 1234;
  s.online = true;
  s.selection_group = "location-v1:country:DE";
  EXPECT_EQ(
      serialize_state_snapshot(s),
      R"({"appVersion":"0.3.0","deviceShort":"abcdef01","connection":{"status":"connected","configId":"cfg",)"
      R"("locationId":"location-v1:country:DE","name":"Berlin","protocol":"HYSTERIA2","connectedAt":1700000000000,)"
      R"("errorCode":null,"error":null,"rxBytes":10,"txBytes":20,"countryCode":"DE"},"prompt":{"kind":)"
      R"("SERVER_DISABLED","locationId":"location-v1:country:DE","locationName":"Germany"},"selection":{"mode":)"
      R"("location","id":"location-v1:country:DE"},"locations":[{"id":"location-v1:country:DE","name":"Germany",)"
      R"("countryCode":"DE","city":null,"protocols":["HYSTERIA2","XRAY"],"available":true,"disabledByServer":false,)"
      R"("tier":"VIP","latencyMs":40,"address":null,"backgroundDay":null,"backgroundNight":null,"servers":2,)"
      R"("optimal":false,"hosts":["203.0.113.1","203.0.113.2"]}],"imported":[{"id":"imp","name":"Mine",)"
      R"("protocol":"TROJAN","endpoint":"h:443","countryCode":null,"listId":"list:x","tier":"VIP"}],)"
      R"("serverLists":[{"id":"list:x","title":"Mine","zorv":false,"expiresAt":5,"fetchedAt":6,)"
      R"("error":"UNREACHABLE","skipped":3}],"plan":"PRO","subscriptionEndsAt":null,"accessDenied":false,)"
      R"("catalogSyncedAt":null,"sync":{"running":true,"error":"API_UNAVAILABLE"},"helperAvailable":false,)"
      R"("helperOutdated":false,"appimage":false,"keyStorage":"secretService","split":{"enabled":true,"apps":)"
      R"([{"id":"id","name":"App","path":"/usr/bin/app","telegram":true,"partial":false}],"recommendation":[]},)"
      R"("supportUnread":2,"usageToday":1234,"online":true,"selectionGroup":"location-v1:country:DE"})");
}

// The expected totals put the change of day at 21:00 UTC, which is midnight at UTC+3. One
// millisecond earlier still belongs to 2024-03-10 and gives 100, the instant itself belongs to
// 2024-03-11 and gives 200, and a day later there is no entry, which gives 0.
TEST(StateSnapshot, UsageTodayTurnsAt2100Utc) {
  constexpr std::int64_t k2100 = 1'710'104'400'000;  // 2024-03-10 21:00:00.000 UTC
  store::TrafficUsage usage;
  usage.days = {{"2024-03-10", 100}, {"2024-03-11", 200}, {"2024-03-11", 999}};
  EXPECT_EQ(usage_today(usage, k2100 - 1), 100u);
  EXPECT_EQ(usage_today(usage, k2100), 200u);  // the first of two entries
  EXPECT_EQ(usage_today(usage, k2100 + 86'400'000), 0u);

  // The same boundary through one engine: only the bed's clock moves between the two builds, so
  // the total has to follow the time even though the store has not changed.
  EngineTestBed bed;
  auto engine = bed.make_engine(store::StoreData{.traffic_usage = usage});
  bed.clock().set_ms(k2100 - 1);
  EXPECT_EQ(build_state_snapshot(*engine).usage_today, 100u);
  bed.clock().set_ms(k2100);
  EXPECT_EQ(build_state_snapshot(*engine).usage_today, 200u);
}

TEST(StateSnapshot, EngineStateFlags) {
  struct Case {
    const char* name;
    std::optional<std::uint32_t> version;
    bool outdated;
  };
  // The limit lies between 1 and 2. A version that is not known does not count as outdated, which
  // sets std::nullopt apart from 0.
  const Case cases[] = {
      {"unknown", std::nullopt, false}, {"0", 0, true}, {"1", 1, true}, {"2", 2, false}, {"3", 3, false}};
  EngineTestBed bed;
  bed.environment().set("APPIMAGE", "");
  auto engine = bed.make_engine();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one engine, and each call replaces the version left by the case before.
    engine->set_helper_protocol_version(c.version);
    const StateSnapshot s = build_state_snapshot(*engine);
    EXPECT_EQ(s.helper_outdated, c.outdated);
    EXPECT_TRUE(s.appimage);  // set, even empty
  }
}

// The first message meets all the conditions and each of the others fails just one: 7 has been
// read, 5 is not above read_up_to_id, 8 comes from the user. A count of 1 therefore shows that the
// three conditions are applied together.
TEST(StateSnapshot, SupportUnreadCount) {
  store::StoreData data;
  data.support.read_up_to_id = 5;
  data.support.messages = {
      {6, "SUPPORT", "TEXT", "a", std::nullopt, "t", std::nullopt},  // counted
      {7, "SUPPORT", "TEXT", "b", std::nullopt, "t", "read"},        // read
      {5, "SUPPORT", "TEXT", "c", std::nullopt, "t", std::nullopt},  // not above readUpTo
      {8, "USER", "TEXT", "d", std::nullopt, "t", std::nullopt},     // the user's own
  };
  EngineTestBed bed;
  auto engine = bed.make_engine(data);
  EXPECT_EQ(build_state_snapshot(*engine).support_unread, 1u);
}

// Makes a record with just the fields these tests look at; the others, the status among them, keep
// their defaults. A list_id of std::nullopt means the record belongs to no list.
ConfigRecord record(std::string id, RecordOrigin origin, std::optional<std::string> list_id, std::string name) {
  ConfigRecord r;
  r.config_id = std::move(id);
  r.origin = origin;
  r.server_list_id = std::move(list_id);
  r.display_name = std::move(name);
  return r;
}

// Of six records four remain, in store order: "s" is dropped because its list is a service list,
// and "m" because it is managed.
TEST(StateSnapshot, ImportedViewsAndTheirTiers) {
  store::StoreData data;
  store::ServerList service;
  service.id = "list:zorv";
  service.zorv = true;
  store::ServerList own;
  own.id = "list:own";
  // Tiers are looked up by node name. "🇳🇱 Amsterdam · x · y" cut at its last dot is the second key
  // as it stands. "🇩🇪🇩🇪 Berlin  · Reality" cut the same way matches no key until its flags and
  // spaces are removed, which leaves "Berlin".
  own.node_tiers = {{"Berlin", "VIP"}, {"🇳🇱 Amsterdam · x", "PREMIUM"}};
  data.server_lists = {service, own};
  data.records = {
      record("s", RecordOrigin::kUserImported, "list:zorv", "In a service list"),
      record("m", RecordOrigin::kZorvManaged, std::nullopt, "Managed"),
      record("b", RecordOrigin::kUserImported, "list:own", "🇩🇪🇩🇪 Berlin  · Reality"),
      record("a", RecordOrigin::kUserImported, "list:own", "🇳🇱 Amsterdam · x · y"),
      record("g", RecordOrigin::kUserImported, "list:gone", "Berlin"),
      record("n", RecordOrigin::kUserImported, std::nullopt, "Mine"),
  };
  const auto views = collect_imported_views(data);
  // An assertion that ends the test, since the lines below index up to views[3].
  ASSERT_EQ(views.size(), 4u);
  EXPECT_EQ(views[0].id, "b");
  EXPECT_EQ(views[0].tier, "VIP");      // flags dropped and trimmed on the second look-up
  EXPECT_EQ(views[1].tier, "PREMIUM");  // the base as it is, before the last dot
  // The name "Berlin" does have a tier in list:own, but a record is matched only against the list
  // it names.
  EXPECT_EQ(views[2].id, "g");
  EXPECT_EQ(views[2].tier, std::nullopt);  // its list is gone
  EXPECT_EQ(views[3].list_id, std::nullopt);
}

TEST(StateSnapshot, SelectionGroup) {
  store::StoreData data;
  store::ServerList service;
  service.id = "list:zorv";
  service.zorv = true;
  data.server_lists = {service};
  data.records = {record("valid", RecordOrigin::kUserImported, "list:zorv", "🇩🇪 Berlin · 1"),
                  record("invalid", RecordOrigin::kUserImported, "list:zorv", "🇩🇪 Berlin · 2"),
                  record("own", RecordOrigin::kUserImported, std::nullopt, "🇩🇪 Berlin")};
  // Index 1 is the record "invalid". The status has to change before build_location_list runs,
  // because the entries are made from the data as it is then.
  data.records[1].status = RecordStatus::kRevoked;
  const auto entries = build_location_list(data, std::nullopt, LocationContext{});

  struct Case {
    const char* name;
    store::Selection selection;
    std::optional<std::string> want;
  };
  // A location key comes back unchanged without needing an entry, while a source id is resolved
  // through the entries to the key of its group. The record "own" carries the same Berlin name as
  // "valid" but is in no service list, so it has no group.
  const Case cases[] = {
      {"auto", store::Selection::automatic(), std::nullopt},
      {"a location key, existing or not", store::Selection::location("location-v1:name:nowhere"),
       "location-v1:name:nowhere"},
      {"a location by its source id", store::Selection::location("node:list:zorv:🇩🇪 Berlin"), "location-v1:country:DE"},
      {"an unknown location", store::Selection::location("nothing"), std::nullopt},
      {"a valid configuration of a service list", store::Selection::imported("valid"), "location-v1:country:DE"},
      {"an invalid one", store::Selection::imported("invalid"), std::nullopt},
      {"a user's own configuration", store::Selection::imported("own"), std::nullopt},
      {"a missing configuration", store::Selection::imported("gone"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the selection changes from case to case, so the entries built once above serve them
    // all.
    data.selection = c.selection;
    EXPECT_EQ(selection_group(data, entries), c.want);
  }
}

}  // namespace
}  // namespace zorv::engine
