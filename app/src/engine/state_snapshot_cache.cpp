/*
 * Holds one set of derived views with the basis they were built from, and builds them again when a
 * different basis is asked for.
 */
#include "engine/state_snapshot_cache.hpp"

#include <utility>

namespace zorv::engine {

std::vector<bool> expired_server_lists(const store::StoreData& data, std::int64_t now_ms) {
  std::vector<bool> expired;
  expired.reserve(data.server_lists.size());
  for (const store::ServerList& list : data.server_lists) {
    // An expiry equal to now_ms has already come; a list without one is never expired.
    expired.push_back(list.expires_at && *list.expires_at <= now_ms);
  }
  return expired;
}

SnapshotDerivedViews SnapshotViewsCache::views_for(SnapshotBasis basis,
                                                   const std::function<SnapshotDerivedViews()>& build) {
  std::scoped_lock lock{mutex_};
  if (!basis_ || *basis_ != basis) {
    // build must not call back into this cache, as mutex_ is already held. If it throws, the old
    // basis and views still match.
    views_ = build();
    basis_ = std::move(basis);
    ++builds_;
  }
  return views_;
}

std::uint64_t SnapshotViewsCache::builds() {
  std::scoped_lock lock{mutex_};
  return builds_;
}

void SnapshotViewsCache::clear() {
  std::scoped_lock lock{mutex_};
  basis_.reset();
}

}  // namespace zorv::engine
