/*
 * Applies a caller's edit to the split settings, saves it and reports whether the tunnel has to
 * reconnect. The edit, the save and both readings of the daemon's view share one store callback,
 * so nothing can come between them; the connection status and the recommendation cache are handled
 * after it returns.
 */
#include "commands/split_settings_change.hpp"

#include <optional>
#include <vector>

#include "apps/helper_split_apps.hpp"

namespace zorv::commands {

Result<SavedSplitChange> save_split_change(engine::Engine& engine,
                                           const std::function<void(store::AppSplitSettings&)>& change) {
  // Carries the outcome out of the callback. After a failed save `view_changed` stays false and
  // the second view is not collected.
  struct Saved {
    Status status;
    bool view_changed = false;
  };
  const Saved saved = engine.with_store([&](store::StoreState& state) {
    const auto old_view = apps::collect_helper_split_apps(state.data.app_split);
    change(state.data.app_split);
    Status status = store::save_store(state);
    if (!status) return Saved{std::move(status)};
    return Saved{std::move(status), apps::collect_helper_split_apps(state.data.app_split) != old_view};
  });
  if (!saved.status) return saved.status.error();

  const bool reconnect_due =
      saved.view_changed && engine.read_connection_status() == engine::ConnectionStatus::kConnected;
  // The store lock is released: the recommendation lock may be taken now.
  engine.clear_split_recommendation();
  return SavedSplitChange{reconnect_due};
}

}  // namespace zorv::commands
