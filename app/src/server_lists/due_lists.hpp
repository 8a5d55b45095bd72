// Which stored lists a refresh fetches, with their opened addresses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/records_server_list.hpp"
#include "store/vault_key.hpp"

namespace zorv::server_lists {

// A list is fresh for 12 hours after its last fetch, successful or not.
inline constexpr std::int64_t kListFreshnessMs = 43'200'000;

struct DueList {
  std::string id;
  std::string url;

  friend bool operator==(const DueList&, const DueList&) = default;
};

// Forced, never fetched, or fetched more than 12 hours before now.
bool is_list_due(const store::ServerList& list, bool force, std::int64_t now_ms);

// The due lists in stored order; a list whose address does not open is passed over silently.
std::vector<DueList> select_due_lists(const std::vector<store::ServerList>& lists, bool force,
                                      const store::VaultKey& key, std::int64_t now_ms);

}  // namespace zorv::server_lists
