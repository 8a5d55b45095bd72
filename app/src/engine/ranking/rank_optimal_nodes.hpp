// The optimal-node ranking as the engine calls it: a snapshot taken under the store lock, the
// pure candidate builder, then the latency step with its probes on the blocking pool.
//
// Wiring: the Engine implements OptimalRankingSource (its store lock, load_selection_policy,
// detect_network_profile, build_location_list, read_connection_status) and owns one LatencyCache
// and one ProbeRunner on its blocking pool for its whole life. The optimal connect wraps
// rank_async in its own completion (asio::async_initiate, or a post back to its strand) and
// orders the result with select/candidate_order.hpp.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clock.hpp"
#include "engine/ranking/latency_cache.hpp"
#include "engine/ranking/latency_step.hpp"
#include "engine/ranking/optimal_snapshot.hpp"
#include "select/candidate.hpp"

namespace zorv::engine {

// What the ranking reads of the engine.
class OptimalRankingSource {
 public:
  virtual ~OptimalRankingSource() = default;
  // Copies everything under the store lock (in short sections, never across a wait); entries
  // limited with select_rankable_entries to the key (all locations when none).
  virtual OptimalSnapshot take_snapshot(std::optional<std::string_view> location_key) = 0;
  // The connection status is "connected".
  virtual bool is_connected() const = 0;
};

class OptimalRanker {
 public:
  using Done = std::function<void(std::vector<selection::SelectionCandidate>)>;

  OptimalRanker(OptimalRankingSource& source, const Clock& clock, LatencyCache& cache, ProbeRunner& probes);

  // One candidate per rankable server of the location, in location-list order, unsorted. The
  // snapshot and the builder run on the calling thread; `done` runs on the pool thread that
  // finishes the last probe, or on the calling thread when nothing is probed. Never fails: an
  // empty list means the location has no rankable server.
  void rank_async(std::optional<std::string> location_key, Done done);

  // The same, waiting for the probes. Never call it from the probe pool itself: a pool with no
  // free thread would wait for ever.
  std::vector<selection::SelectionCandidate> rank(std::optional<std::string> location_key);

 private:
  OptimalRankingSource& source_;
  const Clock& clock_;
  LatencyCache& cache_;
  ProbeRunner& probes_;
};

}  // namespace zorv::engine
