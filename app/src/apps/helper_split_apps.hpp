// What the daemon sees of the split settings: the list a start request carries. It also tells
// whether a change of the settings matters to a running tunnel (equal lists: it does not).
#pragma once

#include <optional>
#include <vector>

#include "helper_protocol/split_app.hpp"
#include "store/records_split.hpp"

namespace zorv::apps {

// One {path, telegram} per chosen application, in list order, only while split tunnelling is on
// and at least one application is chosen; otherwise none. The caller holds the store lock.
std::optional<std::vector<helper_protocol::SplitApp>> collect_helper_split_apps(
    const store::AppSplitSettings& settings);

// Whether a tunnel started with `before` would get the same split rules from `after`: renaming an
// entry, or any change while split tunnelling is off, needs no reconnect.
bool is_same_for_tunnel(const store::AppSplitSettings& before, const store::AppSplitSettings& after);

}  // namespace zorv::apps
