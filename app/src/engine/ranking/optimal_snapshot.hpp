// What the optimal-node ranking reads of the engine, copied out under the store lock so that
// candidates are built, and servers probed, with no lock held.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "import/protocol.hpp"
#include "select/selection_policy.hpp"
#include "select/stats.hpp"

namespace zorv::engine {

// One server of the location list, as the ranking reads it.
struct RankingEntry {
  std::string id;
  std::string name;  // may begin with a flag emoji
  std::string location_key;
  std::vector<std::string> config_ids;
  std::optional<std::string> tier;
  std::optional<std::string> address;  // the server's IP address
  std::optional<std::string> node_id;
  std::uint64_t order_index = 0;
  bool rankable = false;
  bool available = false;
};

// The store's hysteria2-first list with the time and network it came from.
struct Hysteria2FirstList {
  std::vector<std::string> node_ids;
  std::optional<std::int64_t> received_at;
  std::optional<std::string> network;
};

struct OptimalSnapshot {
  // Already limited to the location: see select_rankable_entries.
  std::vector<RankingEntry> entries;
  // Of the current network; empty when the network has none.
  NetworkStats stats;
  SiteMarkMap site_marks;
  std::optional<selection::SelectionPolicy> policy;
  // The stored hint of the current network kind as compact JSON text; read afresh with now.
  std::optional<std::string> hint_text;
  Hysteria2FirstList hysteria2_first;
  std::unordered_map<std::string, Protocol> protocol_of_config;
  std::string device_id;
  std::string network_profile_id;
  std::string network_kind;  // "WIFI", "CELLULAR", "ETHERNET" or "OTHER"
};

}  // namespace zorv::engine
