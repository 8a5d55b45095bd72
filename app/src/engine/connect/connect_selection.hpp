// The one door to a tunnel for the user's current selection: under the connect lock it checks the
// network and the daemon, ends the running session's books and dispatches to the walk that suits
// the selection. The outcome is the connection view; a failed connect is no error of the caller.
#pragma once

#include <optional>
#include <string_view>

#include <asio/awaitable.hpp>

#include "engine/connection_view.hpp"
#include "store/store_data.hpp"

namespace zorv::engine {

class Engine;

inline constexpr std::string_view kNoInternetMessage = "no physical network";
inline constexpr std::string_view kHelperOutdatedMessage = "the system component is older than the app";

// Never call it while holding the connect lock: the lock is not re-entrant.
asio::awaitable<void> connect_selection(Engine& engine, ConnectTrigger trigger, bool retry_selected_location);

// A stored server list with exactly this id whose zorv flag is set. The caller holds the store lock.
bool has_flagged_entry(const std::optional<std::string>& list_id, const store::StoreData& data);

}  // namespace zorv::engine
