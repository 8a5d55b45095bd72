// The engine's one long-lived task: every 3 s it asks the daemon for its status, watches the
// tunnel (dead-tunnel handling, traffic counting, the traffic check) and runs the client's
// periodic duties on fixed tick numbers (monitor_schedule.hpp).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include <asio/awaitable.hpp>

namespace zorv::engine {

class Engine;

inline constexpr std::chrono::seconds kTickInterval{3};
// The catalogue is stale when its last sync lies more than 30 minutes back.
inline constexpr std::int64_t kCatalogStaleAfterMs = 1'800'001;

// Never synced, or synced at least 1800001 ms ago.
bool is_catalog_stale(Engine& engine);

// The policy document, then the hint of the current network's kind; each by its own freshness rule.
asio::awaitable<void> refresh_selection_policy(std::shared_ptr<Engine> engine);

// Support inbox, pictures, server lists, then routes with the "vpn" token; each unforced and by
// its own freshness rule, results ignored.
asio::awaitable<void> refresh_background_data(std::shared_ptr<Engine> engine);

// One round's work after its sleep: the daemon's status, the tunnel, then the duties of `tick`.
asio::awaitable<void> monitor_tick(Engine& engine, std::uint64_t tick);

// Sleeps 3 s on the engine's clock before each tick, from tick 1; never returns.
asio::awaitable<void> run_monitor_loop(std::shared_ptr<Engine> engine);

// Start-up's task: adopt what the daemon runs, then the monitor loop.
asio::awaitable<void> run_startup_monitor(std::shared_ptr<Engine> engine);

}  // namespace zorv::engine
