// The two ways the engine recovers without the user: reconnecting after the tunnel died, and
// switching servers when the tunnel stopped carrying traffic.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <asio/awaitable.hpp>

namespace zorv::store {
struct StoreData;
}

namespace zorv::engine {

class Engine;

inline constexpr std::chrono::seconds kReconnectDelays[] = {std::chrono::seconds{2}, std::chrono::seconds{5},
                                                            std::chrono::seconds{15}};
inline constexpr std::int64_t kReconnectWindowMs = 300'000;
inline constexpr std::size_t kMaxReconnectsInWindow = 3;
inline constexpr std::string_view kNoTrafficSwitchMessage = "the server does not pass traffic";

// Takes a slot of the shared window (3 automatic connects per 300000 ms) at now; false when full.
bool take_reconnect_slot(std::vector<std::int64_t>& reconnect_times, std::int64_t now_ms);

// Whether a dead tunnel is reconnected for the stored selection. Only a configuration the user
// imported alone (not an entry of a server list) is left failed: a successful optimal connect
// selects a list entry as "imported", and the location the user chose must keep its reconnect.
// A selected configuration that is no longer stored is not reconnected either.
bool reconnects_selection(const store::StoreData& data);

// After 2, 5 and 15 s (each counted from the end of the previous connect): the selection again,
// until one connect succeeds. Ends as soon as `generation` moved on (a disconnect or select), the
// status is no longer failed, the selection is not reconnected (above) or the window is full.
asio::awaitable<void> run_auto_reconnect(std::shared_ptr<Engine> engine, std::uint64_t generation);

// Holds the connect lock throughout: stops the tunnel, ends the session with NO_TRAFFIC and
// connects to the dead configuration's location without it; the view must already be connecting.
asio::awaitable<void> switch_on_no_traffic(std::shared_ptr<Engine> engine, std::string dead_config_id);

}  // namespace zorv::engine
