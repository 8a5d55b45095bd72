// The connect walk over policy-ranked nodes of one location key (locations served through the
// service's own server lists, and the no-traffic switch). Like connect_location it leaves its
// outcome in the connection view and runs under the connect lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <asio/awaitable.hpp>

#include "engine/connection_view.hpp"
#include "store/records_selection.hpp"

namespace zorv::engine {

class Engine;

inline constexpr std::int64_t kOptimalWalkBudgetMs = 30'000;
inline constexpr std::int64_t kOptimalAttemptBudgetMs = 10'000;
inline constexpr std::string_view kLocationUnavailableMessage = "location is unavailable";

struct OptimalWalk {
  std::string location_key{};                      // empty: every location
  std::vector<std::string> excluded_config_ids{};  // never tried in this walk
  ConnectTrigger trigger = ConnectTrigger::kUserTap;
  std::uint64_t generation = 0;
};

// The configuration the walk connected, and the ranked node it belongs to (empty when none).
struct OptimalSuccess {
  std::string config_id;
  std::string node;
};

// The walk alone: passes of ranking and one attempt each within a 30 s budget (the first attempt
// always runs), one forced list refresh when nothing ranks. A success only when the view shows the
// configuration connected under the walk's own generation; every other end is in the view.
asio::awaitable<std::optional<OptimalSuccess>> run_optimal_walk(Engine& engine, OptimalWalk walk);

// The walk; a success becomes the selection {imported, configId} unless the user chose something
// else meanwhile, and starts the site probes of the new tunnel.
asio::awaitable<void> connect_optimal(Engine& engine, OptimalWalk walk);

// Stores `next` only while the selection is still `expected` (the user may have chosen meanwhile);
// it reaches the file with the next save unless `save` is set.
bool replace_selection_if_unchanged(Engine& engine, const store::Selection& expected, store::Selection next, bool save);

// The site probes of a new tunnel, as a task of their own.
void start_network_profile_task(Engine& engine, const OptimalSuccess& success);

}  // namespace zorv::engine
