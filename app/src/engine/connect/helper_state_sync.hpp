// What the daemon runs, taken over by the client: at start-up (before the monitor loop) and after
// the daemon's installation.
#pragma once

#include <asio/awaitable.hpp>

namespace zorv::engine {

class Engine;

// Notes whether the daemon answers and its protocol version; when it runs the tunnel of the stored
// active session, shows it connected (with the stored connectedAt) and prepares the traffic check.
// A tunnel the store does not know stays running and the view stays as it is. Takes no connect lock.
asio::awaitable<void> sync_helper_state(Engine& engine);

}  // namespace zorv::engine
