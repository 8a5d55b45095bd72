// Closing the window during a connect attempt. The tunnel that attempt asked the daemon for has not
// shown that it carries traffic; left running, one that carries none takes the user's whole network
// while the next start shows "disconnected". A connected tunnel stays with the daemon, as always.
#pragma once

#include <chrono>

#include "engine/helper_client.hpp"

namespace zorv::engine {

class Engine;

// Short enough for the close to end the process within 2 s however the daemon behaves.
inline constexpr HelperSocketTimeouts kUnprovenTunnelStopTimeouts{
    .receive = std::chrono::milliseconds{800},
    .send = std::chrono::milliseconds{300},
};

// Blocking, on the closing thread, with nothing of the run time: sends "stop" when an attempt's
// tunnel is unproven (Engine::unproven_tunnel) and waits for the answer no longer than `timeouts`.
// The daemon acts on a stop it has read whether or not anyone waits for its answer, so one that
// queues behind the attempt's start still ends that tunnel. True when a stop was sent.
bool stop_unproven_tunnel(Engine& engine, HelperSocketTimeouts timeouts = kUnprovenTunnelStopTimeouts);

}  // namespace zorv::engine
