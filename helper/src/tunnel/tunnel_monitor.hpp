// The monitor: a tunnel whose sing-box exits on its own is marked failed without waiting for a request.
#pragma once

#include <chrono>
#include <memory>

#include "tunnel/helper_context.hpp"

namespace zorv::helper {

inline constexpr std::chrono::milliseconds kMonitorPeriod{1000};

// One pass, under the context's state lock: a running tunnel whose sing-box has exited becomes
// failed with TUNNEL_DIED. True when it did.
bool monitor_pass(HelperContext& context);
// A pass every second, for ever.
[[noreturn]] void monitor_tunnel(std::shared_ptr<HelperContext> context);

}  // namespace zorv::helper
