/*
 * Checks how entries sharing a key merge into one view, how views are named and ordered, and how
 * identifiers lead to location keys. The tests build entries by hand with the entry helper, pass
 * them to the public functions and compare the results field by field. The order of the entries in
 * each list matters, because the first entry of a key decides its name and breaks ties.
 */
#include "engine/ranking/location_views.hpp"

#include <gtest/gtest.h>

#include "select/location_key.hpp"

namespace zorv::engine {
namespace {

LocationEntry entry(std::string key, std::string name, std::optional<std::string> tier = std::nullopt) {
  LocationEntry e;
  // Has to come before name is moved from two lines down, or the source id would be built from a
  // moved-from string.
  e.source_id = "src:" + name;
  e.key = std::move(key);
  e.name = std::move(name);
  e.tier = std::move(tier);
  return e;
}

TEST(LocationViews, TierMergeTable) {
  using Tier = std::optional<std::string>;
  struct Case {
    const char* name;
    Tier first, second, want;
  };
  const Case cases[] = {
      {"premium then vip", "PREMIUM", "VIP", "VIP"},
      {"vip then premium", "VIP", "PREMIUM", "VIP"},
      {"premium and another text", "GOLD", "PREMIUM", "PREMIUM"},
      {"two other texts keep the first", "GOLD", "FREE", "GOLD"},
      {"absent takes the entry's", std::nullopt, "FREE", "FREE"},
      {"absent never replaces", "FREE", std::nullopt, "FREE"},
      {"case does not matter for the rank", "premium", "Vip", "Vip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both entries share the key "k", so the second always goes through the merge, and swapping
    // the tiers tests both directions.
    const auto views = build_location_views({entry("k", "A", c.first), entry("k", "B", c.second)});
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].tier, c.want);
  }
}

TEST(LocationViews, MergeOfTwoServers) {
  LocationEntry a = entry("location-v1:country:DE", "Berlin");
  a.address = "203.0.113.1";
  a.latency_ms = 80;
  a.protocols = {Protocol::kXray};
  // Only this entry is disabled, so merging it with the two enabled ones must clear the flag.
  a.disabled_by_server = true;
  a.country_code = "DE";
  LocationEntry b = entry("location-v1:country:DE", "Munich");
  b.address = "203.0.113.2";
  b.latency_ms = 40;
  b.protocols = {Protocol::kHysteria2, Protocol::kXray};
  b.available = true;
  b.background_day = "/c/munich-day.webp";
  LocationEntry c = entry("location-v1:country:DE", "Hamburg");
  // Repeats the first server's address: the location then counts three servers but only two hosts.
  c.address = "203.0.113.1";
  c.background_day = "/c/hamburg-day.webp";

  const auto views = build_location_views({a, b, c});
  ASSERT_EQ(views.size(), 1u);
  const LocationView& v = views[0];
  EXPECT_EQ(v.name, "Berlin");
  EXPECT_EQ(v.country_code, "DE");
  EXPECT_EQ(v.servers, 3u);
  // Withheld because three servers were merged; the single-entry build below shows the address
  // again.
  EXPECT_EQ(v.address, std::nullopt);
  EXPECT_EQ(v.hosts, (std::vector<std::string>{"203.0.113.1", "203.0.113.2"}));
  EXPECT_EQ(v.latency_ms, 40);
  EXPECT_EQ(v.protocols, (std::vector<Protocol>{Protocol::kHysteria2, Protocol::kXray}));
  EXPECT_TRUE(v.available);
  EXPECT_FALSE(v.disabled_by_server);
  EXPECT_EQ(v.background_day, "/c/munich-day.webp");  // the first day picture wins

  const auto single = build_location_views({a});
  EXPECT_EQ(single[0].address, "203.0.113.1");
  EXPECT_TRUE(single[0].disabled_by_server);
}

TEST(LocationViews, OptimalIsRussianByName) {
  struct Case {
    const char* name;
    const char* want;
  };
  // Normalising drops the leading symbol and the trailing number before the suffix is considered,
  // so the third name loses its 2 and gains " RU".
  const Case cases[] = {
      {"Optimal", "Optimal RU"},
      {"🌍 Optimal ru", "Optimal ru"},
      {"Оптимальный 2", "Оптимальный RU"},
      {"RU", "RU RU"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LocationEntry e = entry(std::string(selection::kOptimalLocationKey), c.name);
    // A different country on purpose: the optimal location must report RU whatever its entry says.
    e.country_code = "DE";
    const auto views = build_location_views({e});
    EXPECT_EQ(views[0].name, c.want);
    EXPECT_EQ(views[0].country_code, "RU");
    EXPECT_TRUE(views[0].optimal);
  }
  // The key decides what counts as optimal, so a similar name under another key gets no suffix.
  EXPECT_EQ(display_location_name(entry("location-v1:name:optimal x", "Optimal x")), "Optimal x");
}

TEST(LocationViews, OrderedByTierThenNameBytes) {
  const auto views =
      build_location_views({entry("k1", "Zurich", "VIP"), entry("k2", "Berlin"), entry("k3", "Amsterdam", "PREMIUM"),
                            entry("k4", "Athens", "VIP"), entry("k5", "Berlin")});
  std::vector<std::string> ids;
  for (const LocationView& v : views) ids.push_back(v.id);
  // VIP comes first, with Athens before Zurich, then PREMIUM. The two Berlins have no tier and
  // equal names, so k2 stays ahead of k5 as in the input.
  EXPECT_EQ(ids, (std::vector<std::string>{"k4", "k1", "k3", "k2", "k5"}));
}

TEST(LocationLookups, ResolveFindAndMatch) {
  store::StoreData data;
  // This record's location has no entry, so "77" can only be resolved through the records.
  ConfigRecord gone;
  gone.config_id = "stale";
  gone.location_id = "77";
  gone.display_name = "🇫🇷 Paris";
  data.records = {gone};

  LocationEntry list_entry = entry("location-v1:country:DE", "🇩🇪 Berlin 2");
  list_entry.source_id = "node:list:a:🇩🇪 Berlin";
  list_entry.config_ids = {"cfg-1"};
  list_entry.from_server_list = true;
  LocationEntry catalogue = entry("location-v1:country:DE", "Munich");
  catalogue.source_id = "12";
  // The list entry stands first, so find_location must return "Berlin" and not "Munich" for the
  // shared key.
  const std::vector<LocationEntry> entries = {list_entry, catalogue};

  EXPECT_EQ(resolve_location_key(data, entries, "location-v1:name:nowhere"), "location-v1:name:nowhere");
  EXPECT_EQ(resolve_location_key(data, entries, "node:list:a:🇩🇪 Berlin"), "location-v1:country:DE");
  EXPECT_EQ(resolve_location_key(data, entries, "cfg-1"), "location-v1:country:DE");
  EXPECT_EQ(resolve_location_key(data, entries, "77"), "location-v1:country:FR");  // a record's location
  // Records are matched by location_id only; their config_id is not looked at.
  EXPECT_EQ(resolve_location_key(data, entries, "stale"), std::nullopt);           // no valid configuration
  EXPECT_EQ(resolve_location_key(data, entries, "nothing"), std::nullopt);

  EXPECT_EQ(find_location(entries, "location-v1:country:DE"), "Berlin");
  EXPECT_EQ(find_location(entries, "location-v1:country:XX"), "location-v1:country:XX");

  EXPECT_EQ(collect_matching_locations(std::nullopt, entries), std::nullopt);
  const auto match = collect_matching_locations("location-v1:country:DE", entries);
  ASSERT_TRUE(match.has_value());
  EXPECT_TRUE(match->from_server_list);
  // Both entries match the key, but the one from the server list only sets the flag and adds no
  // id.
  EXPECT_EQ(match->location_ids, (std::vector<std::string>{"12"}));
  EXPECT_EQ(match->key, "location-v1:country:DE");
}

}  // namespace
}  // namespace zorv::engine
