// What the state snapshot derives from the store alone (the locations, the user's own
// configurations, the server lists, the selection's group), kept from one snapshot to the next
// while nothing it was made from has changed: the page asks every 2 s, and deriving the location
// list of 1,000 records costs more than the rest of the snapshot.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/ranking/location_views.hpp"
#include "engine/state_snapshot_records.hpp"
#include "store/store_data.hpp"

namespace zorv::engine {

// Everything the derived parts were made from besides the store's data.
struct SnapshotBasis {
  std::uint64_t store_generation = 0;
  bool has_policy = false;               // the stored policy reads at this time
  std::vector<bool> lists_expired;       // each stored server list's expiry at this time
  std::vector<std::string> photo_names;  // the photos in the cache folder

  friend bool operator==(const SnapshotBasis&, const SnapshotBasis&) = default;
};

struct SnapshotDerivedViews {
  std::vector<LocationView> locations;
  std::vector<ImportedView> imported;
  std::vector<ServerListView> server_lists;
  std::optional<std::string> selection_group;
};

// The server lists whose expiry has come at `now_ms`, in store order: all the location list
// reads of the time.
std::vector<bool> expired_server_lists(const store::StoreData& data, std::int64_t now_ms);

class SnapshotViewsCache {
 public:
  // The views kept for `basis`, or what `build` makes (then kept for it).
  SnapshotDerivedViews views_for(SnapshotBasis basis, const std::function<SnapshotDerivedViews()>& build);

  // How many times the views were made; for tests.
  std::uint64_t builds();

  void clear();

 private:
  std::mutex mutex_;  // guards the rest; taken inside the state locks
  std::optional<SnapshotBasis> basis_;
  SnapshotDerivedViews views_;
  std::uint64_t builds_ = 0;
};

}  // namespace zorv::engine
