// The connect walk over policy-ranked nodes of one location key (locations served through the
// service's own server lists, and the no-traffic switch). Like connect_location it leaves its
// outcome in the connection view and runs under the connect lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "engine/connection_view.hpp"

namespace zorv::engine {

class Engine;

struct OptimalWalk {
  std::string location_key;
  std::vector<std::string> excluded_config_ids;  // never tried in this walk
  ConnectTrigger trigger = ConnectTrigger::kUserTap;
  std::uint64_t generation = 0;
};

asio::awaitable<void> connect_optimal(Engine& engine, OptimalWalk walk);

}  // namespace zorv::engine
