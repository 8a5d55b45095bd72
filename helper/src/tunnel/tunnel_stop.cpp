/*
 * Ends the current run for start, stop and monitor alike, and answers the stop request, which also
 * succeeds when nothing runs.
 */
#include "tunnel/tunnel_stop.hpp"

#include "tunnel/tunnel_status.hpp"

namespace zorv::helper {

void stop_tunnel(HelperContext& context) {
  TunnelState& tunnel = context.tunnel;
  if (tunnel.run) {
    // Read before delete_table. Without a run this block is skipped, so a stop after the tunnel
    // died keeps the total saved then.
    if (const std::optional<CounterPair> pair = context.counters.read()) {
      tunnel.kept_byte_total = pair->received + pair->sent;
    } else {
      tunnel.kept_byte_total.reset();
    }
    context.counters.delete_table();
    // Taken out of the state first; the run is destroyed at the end of this block, before its
    // configuration file is removed.
    const std::unique_ptr<TunnelRun> run = std::move(tunnel.run);
    run->stop(context.clock, context.sleeper);
  }
  std::error_code ignored;
  std::filesystem::remove(context.paths.active_config, ignored);
}

HelperResponse handle_stop(HelperContext& context, uid_t caller) {
  std::scoped_lock lock{context.state_mutex};
  TunnelState& tunnel = context.tunnel;
  if (is_busy_for(tunnel, caller)) {
    return helper_protocol::build_error_reply(HelperErrorCode::kTunnelBusy, helper_protocol::kTunnelBusyMessage,
                                              build_status_snapshot(context));
  }
  stop_tunnel(context);
  tunnel.state = HelperState::kIdle;
  tunnel.running_since_ms.reset();
  tunnel.error_code.reset();
  tunnel.error.reset();
  context.log.log("tunnel stopped");
  return helper_protocol::build_ok_reply(build_status_snapshot(context));
}

}  // namespace zorv::helper
