#include "engine/connect/unproven_tunnel_stop.hpp"

#include "engine/engine.hpp"

namespace zorv::engine {

bool stop_unproven_tunnel(Engine& engine, HelperSocketTimeouts timeouts) {
  if (!engine.unproven_tunnel()) return false;
  // Its own client: the engine's waits 40 s for an answer. A stop is sent to whoever serves the
  // socket; only a start checks that it is root.
  const HelperClient client{engine.helper_client().socket_path(), timeouts};
  (void)client.send_helper_request(helper_protocol::HelperRequest::stop());
  return true;
}

}  // namespace zorv::engine
