// A change of the user's split settings, saved: the part the split commands share before they
// reconnect and answer.
#pragma once

#include <functional>

#include "engine/engine.hpp"
#include "result.hpp"
#include "store/records_split.hpp"

namespace zorv::commands {

struct SavedSplitChange {
  // The daemon's view of the settings changed while the tunnel is connected: the tunnel keeps the
  // rules it started with, so the caller reconnects.
  bool reconnect_due = false;
};

// Under the store lock: the daemon's view before, `change`, the save, the view after. A failed
// save fails with its STORE_FAILED and leaves the change in memory, the recommendation cache as it
// was. After a good save the cache is cleared, whether or not anything changed. The status is
// read only when the view changed. Takes and releases the store lock itself; the caller holds none.
Result<SavedSplitChange> save_split_change(engine::Engine& engine,
                                           const std::function<void(store::AppSplitSettings&)>& change);

}  // namespace zorv::commands
