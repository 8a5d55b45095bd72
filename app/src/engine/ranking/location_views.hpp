// The location list as the page shows it (one view per location key, in display order) and the
// small look-ups the connect paths make on the list. Callers hold the store lock; nothing changes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ranking/location_list.hpp"

namespace zorv::engine {

// One location of the snapshot's `locations`, fields in their written order.
struct LocationView {
  std::string id;  // the location key
  std::string name;
  std::optional<std::string> country_code;
  std::vector<Protocol> protocols;  // ascending
  bool available = false;
  bool disabled_by_server = false;
  std::optional<std::string> tier;
  std::optional<std::int64_t> latency_ms;
  std::optional<std::string> address;  // only for a location of one server
  std::optional<std::string> background_day;
  std::optional<std::string> background_night;
  std::uint64_t servers = 0;
  bool optimal = false;
  std::vector<std::string> hosts;  // distinct addresses, in order of first appearance

  friend bool operator==(const LocationView&, const LocationView&) = default;
};

// What connecting to a location key needs to know.
struct LocationMatch {
  std::string key;
  bool from_server_list = false;          // some entry of the key came from a service list
  std::vector<std::string> location_ids;  // source ids of the key's catalogue entries, in order

  friend bool operator==(const LocationMatch&, const LocationMatch&) = default;
};

// 0 for "VIP", 1 for "PREMIUM" (any ASCII case), 2 for anything else or none.
int tier_rank(const std::optional<std::string>& tier);

// The entries merged by key (the best tier, the lowest latency, the union of protocols), then
// sorted by tier rank and name bytes; equal views keep the order their keys first appeared in.
std::vector<LocationView> build_location_views(const std::vector<LocationEntry>& entries);

// The entry's normalised name; the optimal location's ends in " RU".
std::string display_location_name(const LocationEntry& entry);

// The display name of the first entry with the key, else the key itself.
std::string find_location(const std::vector<LocationEntry>& entries, std::string_view key);

// A location key for whatever identifies a location or a configuration: a location key as it
// is (existing or not), an entry's source id or valid configId, or a record's locationId.
std::optional<std::string> resolve_location_key(const store::StoreData& data, const std::vector<LocationEntry>& entries,
                                                std::string_view identifier);

std::optional<LocationMatch> collect_matching_locations(const std::optional<std::string>& key,
                                                        const std::vector<LocationEntry>& entries);

}  // namespace zorv::engine
