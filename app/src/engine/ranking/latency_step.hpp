// The latency step of the optimal-node ranking: which servers to probe, which recent results to
// reuse, running the probes in parallel on the blocking pool, and folding the results back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <asio/thread_pool.hpp>

#include "engine/ranking/latency_cache.hpp"
#include "engine/ranking/optimal_snapshot.hpp"
#include "select/candidate.hpp"

namespace zorv::engine {

struct ProbeJob {
  std::size_t candidate = 0;  // index into the candidate list (entry order)
  std::string address;
};

struct LatencyPlan {
  std::int64_t started_at = 0;  // t0: the time the results are stored under
  std::vector<ProbeJob> pending;
  std::vector<std::pair<std::size_t, LatencyResult>> reused;
};

// None when the step is skipped: while connected, or with fewer than 2 candidates. Otherwise the
// entries with an address, split into cache hits and probes to run. `candidates` and `entries`
// are in the same order.
std::optional<LatencyPlan> plan_latency(std::span<const selection::SelectionCandidate> candidates,
                                        std::span<const RankingEntry> entries, bool connected,
                                        const LatencyCache& cache, std::int64_t now);

// Stores the probe results (one per pending job; none for a probe task that died, which then
// leaves its candidate unknown and the cache untouched) and sets every candidate's latency.
void finish_latency(std::span<selection::SelectionCandidate> candidates, const LatencyPlan& plan,
                    std::span<const std::optional<LatencyResult>> results, LatencyCache& cache);

using ProbeFn = std::function<LatencyResult(std::string_view address)>;

// Runs probes as one task each on the blocking pool, all at once.
class ProbeRunner {
 public:
  using Results = std::vector<std::optional<LatencyResult>>;

  ProbeRunner(asio::thread_pool& blocking_pool, ProbeFn probe);

  // `done` runs once, on the pool thread that finishes last (at once when there is nothing to
  // probe), with one result per address in order.
  void run_async(std::vector<std::string> addresses, std::function<void(Results)> done);

  // Blocks the calling thread until every probe has finished; holds no lock while it waits.
  Results run(std::vector<std::string> addresses);

 private:
  asio::thread_pool& blocking_pool_;
  ProbeFn probe_;
};

}  // namespace zorv::engine
