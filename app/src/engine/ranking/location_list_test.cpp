/*
 * Builds small stores in memory, runs them through build_location_list and compares the entries
 * with what is expected. The helpers make records and lists with just the fields the build needs,
 * and keys_of reduces entries to strings so that a table row can state order, source and key
 * together. The picture tests also use a temporary folder, because cached pictures are found by
 * the files in it. The last test covers endpoint_host by itself.
 */
#include "engine/ranking/location_list.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/ranking/location_views.hpp"
#include "select/location_key.hpp"
#include "testing/temp_root.hpp"

namespace zorv::engine {
namespace {

// A fixed time keeps the expiry cases independent of the clock.
constexpr std::int64_t kListNow = 1'700'000'000'000;
const std::string kDe = "location-v1:country:DE";
const std::string kOptimal{selection::kOptimalLocationKey};

// The imported origin keeps these records out of the catalogue pass; the list pass goes by
// server_list_id alone. Status and invalid reason keep their defaults, which make the record
// valid.
ConfigRecord list_record(std::string id, std::string list_id, std::string name, Protocol protocol = Protocol::kXray,
                         std::optional<std::string> endpoint = std::nullopt) {
  ConfigRecord r;
  r.config_id = std::move(id);
  r.origin = RecordOrigin::kUserImported;
  r.server_list_id = std::move(list_id);
  r.display_name = std::move(name);
  r.protocol = protocol;
  r.endpoint_label = std::move(endpoint);
  return r;
}

ConfigRecord catalogue_record(std::string id, std::string location_id, std::string name,
                              std::optional<std::string> country = std::nullopt) {
  ConfigRecord r;
  r.config_id = std::move(id);
  r.origin = RecordOrigin::kZorvManaged;
  // Copied here and moved on the next line; swapping the two would leave the location id with a
  // moved-from string.
  r.location_id = location_id;
  r.node_id = std::move(location_id);
  r.display_name = std::move(name);
  r.country_code = std::move(country);
  return r;
}

store::ServerList zorv_list(std::string id, std::optional<std::int64_t> expires_at = std::nullopt,
                            std::optional<std::string> access = std::nullopt) {
  store::ServerList l;
  l.id = std::move(id);
  l.zorv = true;
  l.expires_at = expires_at;
  l.access = std::move(access);
  return l;
}

// Makes a new picture listing on every call, so a file added between two calls is seen by the
// second. Without a folder no entry gets a picture.
std::vector<LocationEntry> entries_of(const store::StoreData& data,
                                      const std::optional<selection::SelectionPolicy>& policy = std::nullopt,
                                      std::optional<std::filesystem::path> dir = std::nullopt) {
  return build_location_list(data, policy, LocationContext{kListNow, pictures::CachedBackgrounds(dir)});
}

// One string per entry, in list order, so a single comparison catches a wrong order, a missing
// entry and a wrong key.
std::vector<std::string> keys_of(const std::vector<LocationEntry>& entries) {
  std::vector<std::string> keys;
  for (const LocationEntry& e : entries) keys.push_back(e.source_id + " -> " + e.key);
  return keys;
}

TEST(LocationList, EmptyStoreGivesNothing) {
  EXPECT_TRUE(entries_of({}).empty());
  EXPECT_TRUE(build_location_views(entries_of({})).empty());
}

TEST(LocationList, ServiceListGroupingTable) {
  struct Case {
    const char* name;
    store::StoreData data;
    std::vector<std::string> want;  // "source id -> key" per entry
  };
  std::vector<Case> cases;
  {
    // Both names are cut to "🇩🇪 Berlin", so the two protocols end up in one group.
    Case c{"records differing after the last middle dot form one entry", {}, {}};
    c.data.server_lists = {zorv_list("list:a")};
    c.data.records = {list_record("x", "list:a", "🇩🇪 Berlin · Reality", Protocol::kXray),
                      list_record("h", "list:a", "🇩🇪 Berlin · Hy2", Protocol::kHysteria2)};
    c.want = {"node:list:a:🇩🇪 Berlin -> " + kDe};
    cases.push_back(std::move(c));
  }
  {
    // The separator starts at the third space, which leaves two spaces before it and nothing after
    // trimming. The source id keeps the leading spaces, while the key holds the name trimmed and
    // in lower case.
    Case c{"only white space before the dot: the whole name, untrimmed", {}, {}};
    c.data.server_lists = {zorv_list("list:a")};
    c.data.records = {list_record("x", "list:a", "   · Paris")};
    c.want = {"node:list:a:   · Paris -> location-v1:name:· paris"};
    cases.push_back(std::move(c));
  }
  {
    // The old list expires at exactly kListNow, the first moment that counts as expired.
    Case c{"a list expiring now is skipped, one without expiry is used", {}, {}};
    c.data.server_lists = {zorv_list("list:old", kListNow), zorv_list("list:new")};
    c.data.records = {list_record("a", "list:old", "Oslo · 1"), list_record("b", "list:new", "Rome · 1")};
    c.want = {"node:list:new:Rome -> location-v1:name:rome"};
    cases.push_back(std::move(c));
  }
  {
    // `want` stays empty: neither list may give an entry, though both have records.
    Case c{"an invalid link and a user's own list give nothing", {}, {}};
    store::ServerList invalid = zorv_list("list:bad");
    invalid.last_error = "INVALID_LINK";
    store::ServerList own = zorv_list("list:own");
    own.zorv = false;
    c.data.server_lists = {invalid, own};
    c.data.records = {list_record("a", "list:bad", "Oslo"), list_record("b", "list:own", "Rome")};
    cases.push_back(std::move(c));
  }
  {
    // list:b is stored second but expires 4000 ms later, so it goes first and Munich claims the
    // German key. Berlin in list:a and the catalogue's Frankfurt have the same key and drop out;
    // Paris has a key of its own and stays.
    Case c{"the later-expiring list claims the key; the catalogue gives none for it", {}, {}};
    c.data.server_lists = {zorv_list("list:a", kListNow + 1000), zorv_list("list:b", kListNow + 5000)};
    c.data.records = {list_record("a1", "list:a", "🇩🇪 Berlin · 1"), list_record("b1", "list:b", "🇩🇪 Munich · 1"),
                      catalogue_record("c1", "7", "Frankfurt", "DE"), catalogue_record("c2", "8", "Paris", "FR")};
    c.want = {"node:list:b:🇩🇪 Munich -> " + kDe, "8 -> location-v1:country:FR"};
    cases.push_back(std::move(c));
  }
  {
    // With equal expiry the access decides, so list:paid claims the German key before list:free
    // gets its turn. Munich repeats the key but belongs to the claiming list, so it is kept next
    // to Hamburg.
    Case c{"same expiry: the paid list first, then stored order; two groups of one list share a key", {}, {}};
    c.data.server_lists = {zorv_list("list:free", kListNow + 1000), zorv_list("list:paid", kListNow + 1000, "paid")};
    c.data.records = {list_record("f1", "list:free", "🇩🇪 Berlin"), list_record("p1", "list:paid", "🇩🇪 Hamburg"),
                      list_record("p2", "list:paid", "🇩🇪 Munich")};
    c.want = {"node:list:paid:🇩🇪 Hamburg -> " + kDe, "node:list:paid:🇩🇪 Munich -> " + kDe};
    cases.push_back(std::move(c));
  }
  {
    // Neither record is valid, each for a different reason: one has expired, the other is active
    // but carries an invalid reason. Berlin survives through its tier and Oslo, which has none, is
    // dropped.
    Case c{"no valid record: kept only with a tier", {}, {}};
    store::ServerList list = zorv_list("list:a");
    list.node_tiers = {{"Berlin", "VIP"}};  // found by the name without its flag
    c.data.server_lists = {list};
    c.data.records = {list_record("a", "list:a", "🇩🇪 Berlin · 1"), list_record("b", "list:a", "Oslo · 1")};
    c.data.records[0].status = RecordStatus::kExpired;
    c.data.records[1].invalid_reason = "CONFIG_INVALID";
    c.want = {"node:list:a:🇩🇪 Berlin -> " + kDe};
    cases.push_back(std::move(c));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(keys_of(entries_of(c.data)), c.want);
  }
}

TEST(LocationList, ServiceListEntryFields) {
  store::StoreData data;
  store::ServerList list = zorv_list("list:a");
  list.node_tiers = {{"🇩🇪 Berlin", "PREMIUM"}};
  data.server_lists = {list};
  // Stored out of order on purpose: the ids and protocols must come out sorted, while the address
  // must still follow the stored order. That makes x2 the source of the address, and its "abc"
  // stays because it is no port number.
  data.records = {list_record("x2", "list:a", "🇩🇪 Berlin · B", Protocol::kXray, "node.zorv.test:abc"),
                  list_record("x1", "list:a", "🇩🇪 Berlin · A", Protocol::kXray, "[2001:db8::1]:443"),
                  list_record("h", "list:a", "🇩🇪 Berlin · H", Protocol::kHysteria2)};
  const auto entries = entries_of(data);
  ASSERT_EQ(entries.size(), 1u);
  const LocationEntry& e = entries[0];
  EXPECT_EQ(e.name, "🇩🇪 Berlin");
  EXPECT_EQ(e.protocols, (std::vector<Protocol>{Protocol::kHysteria2, Protocol::kXray}));
  EXPECT_EQ(e.config_ids, (std::vector<std::string>{"h", "x1", "x2"}));
  EXPECT_EQ(e.country_code, "DE");  // from the flag
  EXPECT_EQ(e.tier, "PREMIUM");
  EXPECT_EQ(e.address, "node.zorv.test:abc");  // the first record with a host, in group order
  EXPECT_TRUE(e.from_server_list);
  EXPECT_TRUE(e.available);
  EXPECT_FALSE(e.disabled_by_server);
}

// One policy node is reached in two ways: the list group by its title, the catalogue location by
// its node name. Both then get the same key, so the list's claim removes the catalogue entry.
TEST(LocationList, PolicyGroupKeyReplacesTheKey) {
  selection::SelectionPolicy policy;
  selection::PolicyNode node;
  node.name = "msk-1";
  node.titles = {"🇷🇺 Moscow"};
  node.group_key = kOptimal;
  policy.nodes = {node};

  store::StoreData data;
  data.server_lists = {zorv_list("list:a")};
  data.records = {list_record("a", "list:a", "🇷🇺 Moscow · 1"), catalogue_record("c", "9", "Istanbul", "TR")};
  data.records[1].node_name = "msk-1";  // the catalogue finds the node by its name
  EXPECT_EQ(keys_of(entries_of(data, policy)),
            (std::vector<std::string>{"node:list:a:🇷🇺 Moscow -> " + kOptimal}));  // the catalogue's key is claimed
  // The same store without the policy: the keys fall back to the countries RU and TR, nothing
  // collides, and both entries are there.
  EXPECT_EQ(keys_of(entries_of(data)), (std::vector<std::string>{"node:list:a:🇷🇺 Moscow -> location-v1:country:RU",
                                                                 "9 -> location-v1:country:TR"}));
}

TEST(LocationList, CatalogueEntries) {
  store::StoreData data;
  // The two records of location 10 stand on either side of location 20, yet form one entry, placed
  // where the first of them stands.
  data.records = {catalogue_record("a1", "10", "Amsterdam", "NL"), catalogue_record("b1", "20", "🇸🇪 Stockholm"),
                  catalogue_record("a2", "10", "Amsterdam 2", "NL")};
  data.records[0].status = RecordStatus::kExpired;
  data.records[2].status = RecordStatus::kExpired;
  // Set on the second record only, so the build has to look past the first one to find it.
  data.records[2].node_name = "ams-1";
  data.routes["10"] = store::RouteInfo{"VIP", 35, "203.0.113.10", "route-name"};
  // This route has a name and nothing else; the name fills in for the node name that Stockholm's
  // record lacks.
  data.routes["20"] = store::RouteInfo{std::nullopt, std::nullopt, std::nullopt, "sto-1"};

  auto entries = entries_of(data);
  ASSERT_EQ(entries.size(), 2u);
  const LocationEntry& ams = entries[0];
  EXPECT_EQ(ams.source_id, "10");
  EXPECT_EQ(ams.name, "Amsterdam");
  EXPECT_EQ(ams.key, "location-v1:country:NL");
  EXPECT_FALSE(ams.available);
  EXPECT_TRUE(ams.disabled_by_server);
  EXPECT_EQ(ams.node_name, "ams-1");  // a record's name before the route's
  EXPECT_EQ(ams.tier, "VIP");
  EXPECT_EQ(ams.latency_ms, 35);
  EXPECT_EQ(ams.address, "203.0.113.10");
  EXPECT_EQ(entries[1].country_code, "SE");  // from the flag
  EXPECT_EQ(entries[1].node_name, "sto-1");

  // The records are as expired as before, but while managed access is denied that no longer counts
  // as the server having switched the location off.
  data.managed_access_denied = true;
  EXPECT_FALSE(entries_of(data)[0].disabled_by_server);
}

// One catalogue location whose node has a day and a night picture.
store::StoreData pictured_location() {
  store::StoreData data;
  data.records = {catalogue_record("a", "10", "Amsterdam", "NL")};
  // Upper case here and lower case in the background's name: the lookup has to ignore the
  // difference.
  data.records[0].node_name = "AMS-1";
  store::Background background;
  background.name = "ams-1";
  background.day = "https://cdn.zorv.test/ams-day.webp";
  background.night = "https://cdn.zorv.test/ams-night.webp";
  data.backgrounds = {background};
  return data;
}

TEST(LocationList, PicturesOnlyOnceCached) {
  testing::TempRoot root;
  const store::StoreData data = pictured_location();

  EXPECT_EQ(entries_of(data, std::nullopt, root.path())[0].background_day, std::nullopt);
  // The cached file bears the last part of the picture's URL. Any content will do, since the test
  // needs the file to exist and not to be a real image.
  std::ofstream{root / "ams-day.webp"} << "x";
  const auto entry = entries_of(data, std::nullopt, root.path())[0];
  EXPECT_EQ(entry.background_day, (root / "ams-day.webp").string());
  EXPECT_EQ(entry.background_night, std::nullopt);
  EXPECT_EQ(entries_of(data)[0].background_day, std::nullopt);  // no cache folder at all
}

// The build looks pictures up in the listing handed to it and never reads the folder itself: the
// folder is read before the store lock, so what changes in it afterwards is not seen.
TEST(LocationList, PicturesComeFromTheListingTakenBeforeTheBuild) {
  testing::TempRoot root;
  const store::StoreData data = pictured_location();

  std::ofstream{root / "ams-day.webp"} << "x";
  const LocationContext context{kListNow, pictures::CachedBackgrounds(root.path())};
  // The folder now holds the opposite of the listing: the day picture is gone and a night picture
  // has appeared. The old day path and the missing night path below show that the build used the
  // listing.
  std::filesystem::remove(root / "ams-day.webp");
  std::ofstream{root / "ams-night.webp"} << "x";
  const LocationEntry entry = build_location_list(data, std::nullopt, context)[0];
  EXPECT_EQ(entry.background_day, (root / "ams-day.webp").string());
  EXPECT_EQ(entry.background_night, std::nullopt);
}

TEST(EndpointHost, Table) {
  struct Case {
    std::string_view label;
    std::optional<std::string_view> want;
  };
  // The rows cover the count suffix, brackets that are whole, unclosed or empty, labels with
  // nothing left after trimming, and colons with digits, nothing or letters after them. A label
  // that starts with its colon comes back whole.
  const Case cases[] = {
      {"198.51.100.20:8443 +3", "198.51.100.20"},
      {"[2001:db8::1]:443", "2001:db8::1"},
      {"[2001:db8::1", "2001:db8::1"},
      {"[]:443", std::nullopt},
      {"  ", std::nullopt},
      {" +3", std::nullopt},
      {"host.zorv.test:", "host.zorv.test"},
      {"host.zorv.test:abc", "host.zorv.test:abc"},
      {":443", ":443"},
      {"host.zorv.test", "host.zorv.test"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(endpoint_host(c.label), c.want);
  }
}

}  // namespace
}  // namespace zorv::engine
