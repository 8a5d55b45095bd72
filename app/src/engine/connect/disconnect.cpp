#include "engine/connect/disconnect.hpp"

#include "engine/connect/session_endings.hpp"
#include "engine/connect/traffic_accounting.hpp"
#include "engine/connection_code.hpp"
#include "engine/engine.hpp"
#include "engine/reports/session_results_flush.hpp"

namespace zorv::engine {
namespace {

// A refused stop, or one after which the daemon still runs a tunnel, has not disconnected.
bool is_stopped(const helper_protocol::HelperResponse& reply) {
  return reply.ok && !(reply.status && reply.status->state == helper_protocol::HelperState::kRunning);
}

}  // namespace

asio::awaitable<void> disconnect_tunnel(Engine& engine) {
  // Before the lock: a connect holding it gives up at its next check, and a pending reconnect drops.
  engine.raise_connect_generation();
  engine.raise_reconnect_generation();
  AsyncMutex::Guard guard = co_await engine.connect_lock().lock();

  engine.with_view([](ConnectionView& view) { view.status = ConnectionStatus::kDisconnecting; });
  const HelperCallResult stopped = co_await engine.call_helper(helper_protocol::HelperRequest::stop());
  if (stopped && stopped->status) record_session_traffic(engine, *stopped->status);
  end_active_session(engine, attempts::DisconnectReason::kUserDisconnect, std::nullopt);

  if (!stopped) {
    engine.set_connection_failed_owned(stopped.error().code.text(), stopped.error().detail);
  } else if (!is_stopped(*stopped)) {
    engine.set_connection_failed_owned(received_code_or(stopped->error_code, ConnectionCode::kTunnelFailed),
                                       stopped->error.value_or(std::string()));
  } else {
    engine.with_view([](ConnectionView& view) { view = ConnectionView{}; });
  }
  engine.spawn_with_self(flush_session_results_task);
}

}  // namespace zorv::engine
