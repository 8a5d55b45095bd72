#include "server_lists/due_lists.hpp"

#include "server_lists/list_address.hpp"

namespace zorv::server_lists {

bool is_list_due(const store::ServerList& list, bool force, std::int64_t now_ms) {
  if (force || !list.fetched_at) return true;
  // Both are Unix ms of this century or a stored value; saturate rather than overflow.
  std::int64_t age = 0;
  if (__builtin_sub_overflow(now_ms, *list.fetched_at, &age)) return *list.fetched_at < 0;
  return age > kListFreshnessMs;
}

std::vector<DueList> select_due_lists(const std::vector<store::ServerList>& lists, bool force,
                                      const store::VaultKey& key, std::int64_t now_ms) {
  std::vector<DueList> due;
  for (const store::ServerList& list : lists) {
    if (!is_list_due(list, force, now_ms)) continue;
    if (auto url = open_list_url(key, list.id, list.sealed_url)) due.push_back({list.id, std::move(*url)});
  }
  return due;
}

}  // namespace zorv::server_lists
