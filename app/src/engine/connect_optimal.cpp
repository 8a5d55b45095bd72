#include "engine/connect_optimal.hpp"

#include "engine/engine.hpp"

namespace zorv::engine {

// Until the policy-ranked walk lands, a location of the service's own lists is not offered.
asio::awaitable<void> connect_optimal(Engine& engine, OptimalWalk walk) {
  if (engine.connect_generation() != walk.generation) co_return;
  engine.set_connection_failed("NO_CONFIG_FOR_LOCATION", "location is unavailable");
}

}  // namespace zorv::engine
