// The user's subscription lists and the service's list of available connections.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/store_codec.hpp"

namespace zorv::store {

// One subscription list. Its configurations are ConfigRecords whose serverListId is `id`.
// Every field is defaulted; the reader checks neither ids nor the sealed address.
struct ServerList {
  std::string id;          // "list:" and 16 hex digits of the address's SHA-256
  std::string sealed_url;  // the address, sealed under the vault key
  std::optional<std::string> title;
  std::optional<std::int64_t> expires_at;
  std::optional<std::string> access;
  std::map<std::string, std::string> node_tiers;  // ordered: written in byte order of the names
  std::map<std::string, bool> node_selection;     // ordered as well
  bool zorv = false;                              // one of the service's own hosts
  std::optional<std::int64_t> fetched_at;
  std::optional<std::string> last_error;
  std::uint64_t skipped = 0;
  std::int64_t added_at = 0;

  friend bool operator==(const ServerList&, const ServerList&) = default;
};

// The first list with this id (ids are not checked on reading, so a file may repeat one); none
// when no list has it.
const ServerList* find_server_list(const std::vector<ServerList>& lists, std::string_view id);
ServerList* find_server_list(std::vector<ServerList>& lists, std::string_view id);
// Some list with this id is one of the service's own (a repeated id counts if any copy is).
bool is_service_list(const std::vector<ServerList>& lists, std::string_view id);

// One node of the available connections; every field optional and defaulted.
struct RouteInfo {
  std::optional<std::string> tier;
  std::optional<std::int64_t> latency_ms;
  std::optional<std::string> address;
  std::optional<std::string> name;

  friend bool operator==(const RouteInfo&, const RouteInfo&) = default;
};

// By the node's numeric identifier in decimal; a hash map, written in no defined order.
using RouteMap = std::unordered_map<std::string, RouteInfo>;

ZORV_STORE_DECLARE_CODEC(ServerList);
ZORV_STORE_DECLARE_CODEC(RouteInfo);

}  // namespace zorv::store
