// Taking the tunnel down at the user's request.
#pragma once

#include <asio/awaitable.hpp>

namespace zorv::engine {

class Engine;

// Raises both generations before it waits for the connect lock, so a running connect and a pending
// reconnect give up; then stops the daemon's tunnel, counts its last bytes, ends the stored
// session and leaves the view idle (failed when the daemon could not be reached or refused the
// stop). Starts a flush of the session results without waiting for it.
asio::awaitable<void> disconnect_tunnel(Engine& engine);

}  // namespace zorv::engine
