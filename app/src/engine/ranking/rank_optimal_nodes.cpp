/*
 * Runs one ranking from start to end: it takes a snapshot, builds the candidates from it, and lets
 * the latency plan decide whether servers must be probed first. The blocking form is the
 * asynchronous one with a promise as its completion, so both give the same result.
 */
#include "engine/ranking/rank_optimal_nodes.hpp"

#include <future>
#include <memory>

#include "engine/ranking/optimal_candidates.hpp"

namespace zorv::engine {

OptimalRanker::OptimalRanker(OptimalRankingSource& source, const Clock& clock, LatencyCache& cache, ProbeRunner& probes)
    : source_(source), clock_(clock), cache_(cache), probes_(probes) {}

void OptimalRanker::rank_async(std::optional<std::string> location_key, Done done) {
  const OptimalSnapshot snapshot = source_.take_snapshot(location_key);
  // Held by shared_ptr because the probe callback may still need the list after this function has
  // returned.
  auto candidates =
      std::make_shared<std::vector<selection::SelectionCandidate>>(build_optimal_candidates(snapshot, clock_));
  if (candidates->empty()) {
    done({});
    return;
  }
  auto plan = plan_latency(*candidates, snapshot.entries, source_.is_connected(), cache_, clock_.now_ms());
  if (!plan) {
    done(std::move(*candidates));
    return;
  }
  std::vector<std::string> addresses;
  addresses.reserve(plan->pending.size());
  for (const ProbeJob& job : plan->pending) addresses.push_back(job.address);
  auto shared_plan = std::make_shared<LatencyPlan>(std::move(*plan));
  // The callback captures this, so the ranker and the cache it refers to must outlive a running
  // probe round.
  probes_.run_async(std::move(addresses),
                    [this, candidates, shared_plan, done = std::move(done)](ProbeRunner::Results results) {
                      finish_latency(*candidates, *shared_plan, results, cache_);
                      done(std::move(*candidates));
                    });
}

std::vector<selection::SelectionCandidate> OptimalRanker::rank(std::optional<std::string> location_key) {
  std::promise<std::vector<selection::SelectionCandidate>> finished;
  auto future = finished.get_future();
  // Capturing the local promise by reference works because this function does not return before
  // the callback has set it; when nothing is probed, it is set before get() is reached.
  rank_async(std::move(location_key),
             [&finished](std::vector<selection::SelectionCandidate> c) { finished.set_value(std::move(c)); });
  return future.get();
}

}  // namespace zorv::engine
