// The connect walk over the service's catalogue configurations: "auto", or one catalogue
// location. Each pass scores the usable candidates from the current network's statistics,
// tries the best through run_connection_attempt, and after a failure picks again from the rest.
// Its outcome is left in the connection view (and maybe the prompt); it returns nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "engine/connection_view.hpp"

namespace zorv::engine {

class Engine;

struct LocationWalk {
  std::optional<std::string> location_key;               // none for "auto"
  std::optional<std::vector<std::string>> location_ids;  // the key's catalogue location ids
  ConnectTrigger trigger = ConnectTrigger::kUserTap;
  std::uint64_t generation = 0;
  // Try cooling-down and suppressed configurations of the selected location when nothing else is left.
  bool retry_selected_location = false;
};

// Runs under the connect lock that connect_selection holds; never call it without.
asio::awaitable<void> connect_location(Engine& engine, LocationWalk walk);

}  // namespace zorv::engine
