// What the monitor does with the daemon's status while the client believes it is connected: count
// a running tunnel's traffic and check that it passes, or close the books on a dead tunnel.
#pragma once

#include <cstdint>
#include <memory>

#include <asio/awaitable.hpp>

#include "helper_protocol/records.hpp"

namespace zorv::engine {

class Engine;

inline constexpr std::string_view kTunnelStoppedMessage = "tunnel stopped";

// Counters into the session and the view, a store save when `save_store`, then the traffic check.
asio::awaitable<void> watch_running_tunnel(Engine& engine, const helper_protocol::HelperStatus& status,
                                           bool save_store);

// Under the connect lock, unless a disconnect or connect came first (the status is no longer
// connected, or the connect generation read at the tick's start has moved on): the session ends
// with TUNNEL_DIED, the view fails with the daemon's code and text, and a reconnect task starts
// when reconnects_selection allows it.
asio::awaitable<void> handle_dead_tunnel(Engine& engine, const helper_protocol::HelperStatus& status,
                                         std::uint64_t generation_at_tick_start);

// The traffic check of one tick: due by its time rules, probes when the counter stood still, and
// a switch to another server after two failed rounds when the gate admits it.
asio::awaitable<void> check_tunnel_traffic(Engine& engine, const helper_protocol::HelperStatus& status);

}  // namespace zorv::engine
