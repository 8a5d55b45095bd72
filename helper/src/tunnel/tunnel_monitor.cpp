#include "tunnel/tunnel_monitor.hpp"

#include "tunnel/tunnel_stop.hpp"

namespace zorv::helper {

bool monitor_pass(HelperContext& context) {
  std::scoped_lock lock{context.state_mutex};
  TunnelState& tunnel = context.tunnel;
  if (tunnel.state != HelperState::kRunning || !tunnel.run || !tunnel.run->try_wait()) return false;
  // The run has ended: stopping it sends no signal and lets its readers take the last lines.
  tunnel.run->stop(context.clock, context.sleeper);
  const std::string last_line = tunnel.run->find_last_error_line();
  stop_tunnel(context);
  tunnel.state = HelperState::kFailed;
  tunnel.running_since_ms.reset();
  tunnel.error_code = HelperErrorCode::kTunnelDied;
  tunnel.error = "sing-box exited: " + last_line;
  context.log.log("tunnel died");
  return true;
}

void monitor_tunnel(std::shared_ptr<HelperContext> context) {
  for (;;) {
    context->sleeper.sleep_for(kMonitorPeriod);
    monitor_pass(*context);
  }
}

}  // namespace zorv::helper
