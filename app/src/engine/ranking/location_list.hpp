// The locations the page offers, derived afresh from the store on every call: one entry per group
// of server records that belong together (one base name within one of the service's own server
// lists, or one catalogue location), each with its location key. Changes nothing.
//
// Callers hold the engine's store lock for the whole call and read the selection policy
// (load_selection_policy) and the photo folder before taking it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "import/protocol.hpp"
#include "pictures/background_files.hpp"
#include "select/selection_policy.hpp"
#include "store/store_data.hpp"

namespace zorv::engine {

// What the list reads besides the store and the policy.
struct LocationContext {
  std::int64_t now_ms = 0;  // Unix ms, 0 before 1970
  // The photo folder as read before the store lock: the build itself reads no file. An empty one
  // (no cache folder, or a caller that shows no pictures) gives no location a picture.
  pictures::CachedBackgrounds photos;
};

struct LocationEntry {
  // "node:<list id>:<base name>" for a server-list entry; the catalogue location id otherwise.
  std::string source_id;
  std::string name;                     // the base name, or the first catalogue record's whole display name
  std::string key;                      // a location key, or a policy node's groupKey
  std::vector<Protocol> protocols;      // of the valid records, ascending
  std::vector<std::string> config_ids;  // of the valid records, by protocol then configId bytes
  std::optional<std::string> country_code;
  std::optional<std::string> tier;
  std::optional<std::string> address;
  std::optional<std::string> node_name;  // catalogue entries only
  // The first record of the group that carries a node id (a catalogue location's is its id):
  // what the ranking matches against hint rows and the hysteria2-first list.
  std::optional<std::string> node_id;
  std::optional<std::string> background_day;  // cached picture paths; catalogue entries only
  std::optional<std::string> background_night;
  std::optional<std::int64_t> latency_ms;  // catalogue entries only
  bool from_server_list = false;
  bool available = false;  // has a valid record
  bool disabled_by_server = false;

  friend bool operator==(const LocationEntry&, const LocationEntry&) = default;
};

// Around the last " · " (space, U+00B7, space); none without one.
std::optional<std::pair<std::string_view, std::string_view>> split_at_last_middle_dot(std::string_view text);

// A server-list record's group name: its display name up to the last " · ", trimmed; the whole
// display name, untrimmed, when it has no " · " or only white space before it.
std::string_view location_base_name(std::string_view display_name);

// The host of an endpoint label ("198.51.100.20:8443 +3" -> "198.51.100.20", "[2001:db8::1]:443"
// -> "2001:db8::1", "host:abc" stays whole); none when empty.
std::optional<std::string_view> endpoint_host(std::string_view label);

// Server-list entries first (lists by expiry descending, "paid" first, then stored order; groups
// in record order), then catalogue entries in record order. The first list to produce a key
// claims it: later lists and the catalogue give no entry for it.
std::vector<LocationEntry> build_location_list(const store::StoreData& data,
                                               const std::optional<selection::SelectionPolicy>& policy,
                                               const LocationContext& context);

}  // namespace zorv::engine
