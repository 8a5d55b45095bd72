/*
 * Splits the ranking's servers into cached latencies and probes to run, runs the probes on a
 * thread pool, and writes both kinds of result into the candidates. The plan made by plan_latency
 * has to be passed on to finish_latency with results in the order of its pending jobs, since
 * results are matched by position.
 */
#include "engine/ranking/latency_step.hpp"

#include <atomic>
#include <future>
#include <memory>

#include <asio/post.hpp>

namespace zorv::engine {

std::optional<LatencyPlan> plan_latency(std::span<const selection::SelectionCandidate> candidates,
                                        std::span<const RankingEntry> entries, bool connected,
                                        const LatencyCache& cache, std::int64_t now) {
  if (connected || candidates.size() < 2) return std::nullopt;
  LatencyPlan plan;
  plan.started_at = now;
  // The two lists run in step: with addresses on entries 0 and 2, indexes is {0, 2} and recent[1]
  // belongs to candidate 2.
  std::vector<std::size_t> indexes;
  std::vector<std::string> addresses;
  for (std::size_t i = 0; i < entries.size() && i < candidates.size(); ++i) {
    if (!entries[i].address) continue;
    indexes.push_back(i);
    addresses.push_back(*entries[i].address);
  }
  const auto recent = cache.find_recent_all(addresses, now);
  for (std::size_t k = 0; k < indexes.size(); ++k) {
    if (recent[k]) {
      plan.reused.emplace_back(indexes[k], *recent[k]);
    } else {
      plan.pending.push_back({indexes[k], std::move(addresses[k])});
    }
  }
  return plan;
}

void finish_latency(std::span<selection::SelectionCandidate> candidates, const LatencyPlan& plan,
                    std::span<const std::optional<LatencyResult>> results, LatencyCache& cache) {
  std::vector<LatencyUpdate> updates;
  auto apply = [&candidates](std::size_t index, const LatencyResult& r) {
    if (index >= candidates.size()) return;
    candidates[index].latency_state = r.state;
    candidates[index].latency_ms = r.latency_ms;
  };
  for (const auto& [index, result] : plan.reused) apply(index, result);
  for (std::size_t k = 0; k < plan.pending.size() && k < results.size(); ++k) {
    if (!results[k]) continue;
    updates.push_back({plan.pending[k].address, *results[k]});
    apply(plan.pending[k].candidate, *results[k]);
  }
  // Stored under the time the plan was made, not the time the probes ended.
  cache.store(updates, plan.started_at);
}

ProbeRunner::ProbeRunner(asio::thread_pool& blocking_pool, ProbeFn probe)
    : blocking_pool_(blocking_pool), probe_(std::move(probe)) {}

void ProbeRunner::run_async(std::vector<std::string> addresses, std::function<void(Results)> done) {
  // With no address there is no task to bring the count to zero, so without this branch `done`
  // would never run and run() would wait forever.
  if (addresses.empty()) {
    done({});
    return;
  }
  struct Batch {
    Results results;
    std::atomic<std::size_t> left;
    std::function<void(Results)> done;
  };
  auto batch = std::make_shared<Batch>();
  batch->results.resize(addresses.size());
  // Set before the first post: a task may finish while the loop is still posting.
  batch->left = addresses.size();
  batch->done = std::move(done);
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    asio::post(blocking_pool_, [batch, i, address = std::move(addresses[i]), probe = probe_] {
      // A probe that throws yields no result: its server stays unknown.
      try {
        batch->results[i] = probe(address);
      } catch (...) {
      }
      // Each task writes its own slot; the last one to finish sees them all.
      if (batch->left.fetch_sub(1, std::memory_order_acq_rel) == 1) batch->done(std::move(batch->results));
    });
  }
}

// Must not be called from a thread of the same pool: the wait occupies that thread, and on a pool
// of one the probes could never start.
ProbeRunner::Results ProbeRunner::run(std::vector<std::string> addresses) {
  std::promise<Results> finished;
  auto future = finished.get_future();
  run_async(std::move(addresses), [&finished](Results r) { finished.set_value(std::move(r)); });
  return future.get();
}

}  // namespace zorv::engine
