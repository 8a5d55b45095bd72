#include <thread>

#include "main/tunnel_lifecycle.hpp"

namespace zorv::helper {

bool monitor_pass(HelperContext& context) {
  std::scoped_lock lock{context.state_mutex};
  TunnelState& tunnel = context.tunnel;
  if (tunnel.state != HelperState::kRunning || !tunnel.child || !tunnel.child->try_wait()) return false;
  const std::string last_line = context.output_ring->find_last_error_line();
  stop_tunnel(context);
  tunnel.state = HelperState::kFailed;
  tunnel.running_since_ms.reset();
  tunnel.error_code = std::string(kTunnelDied);
  tunnel.error = "sing-box exited: " + last_line;
  context.log.log("tunnel died");
  return true;
}

void monitor_tunnel(std::shared_ptr<HelperContext> context) {
  for (;;) {
    std::this_thread::sleep_for(kMonitorPeriod);
    monitor_pass(*context);
  }
}

}  // namespace zorv::helper
