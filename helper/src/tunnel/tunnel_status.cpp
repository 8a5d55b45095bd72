/*
 * Answers status requests from the shared tunnel state and the live counters; start and stop build
 * their replies from the same snapshot.
 */
#include "tunnel/tunnel_status.hpp"

namespace zorv::helper {

// With a run owned by 1000, caller 1001 is refused while 1000 and 0 pass; without a run nobody is
// refused, whoever the last owner was.
bool is_busy_for(const TunnelState& tunnel, uid_t caller) {
  return tunnel.run != nullptr && caller != 0 && tunnel.owner.has_value() && *tunnel.owner != caller;
}

HelperStatus build_status_snapshot(HelperContext& context) {
  const TunnelState& tunnel = context.tunnel;
  HelperStatus status;
  status.state = tunnel.state;
  status.session = tunnel.session;
  status.running_since_ms = tunnel.running_since_ms;
  if (tunnel.error_code) status.error_code = std::string(code_text(*tunnel.error_code));
  status.error = tunnel.error;
  if (tunnel.state == HelperState::kRunning) {
    if (const std::optional<CounterPair> pair = context.counters.read()) {
      status.rx_bytes = pair->received;
      status.tx_bytes = pair->sent;
      status.zorv_bytes = pair->received + pair->sent;  // wraps, as the counters themselves do
    } else {
      // Fallback when the counters cannot be read: the interface's own figures are given, and
      // zorv_bytes is left unset.
      status.rx_bytes = read_tun_counter("rx_bytes", context.paths.net_class_dir);
      status.tx_bytes = read_tun_counter("tx_bytes", context.paths.net_class_dir);
    }
  } else {
    status.zorv_bytes = tunnel.kept_byte_total;
  }
  return status;
}

HelperResponse handle_status(HelperContext& context) {
  std::scoped_lock lock{context.state_mutex};
  return helper_protocol::build_ok_reply(build_status_snapshot(context));
}

}  // namespace zorv::helper
