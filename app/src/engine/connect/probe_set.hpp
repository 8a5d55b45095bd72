// Several probes through the tunnel at once, the caller waiting for all of them.
#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include <asio/awaitable.hpp>

#include "attempts/traffic_probe.hpp"

namespace zorv::engine {

using attempts::ProbeResult;
using attempts::TrafficProbe;

class Engine;

// One task per probe, all started together; the results in the order the tasks finished. A task
// that ends without a result (an exception) is left out.
asio::awaitable<std::vector<ProbeResult>> run_probe_set(std::shared_ptr<Engine> engine,
                                                        std::vector<TrafficProbe> probes,
                                                        std::chrono::milliseconds time_limit);

}  // namespace zorv::engine
