/*
 * Picks a connection attempt's traffic probes, works out how long a round may last and runs up to
 * two rounds. run_attempt_probes drives the rest: it sends all probes, has the results judged, and
 * if they fall short pauses and repeats the unpassed names, appending the new results. Each round
 * shares one RoundResults among its tasks, and the task that brings the pending count to zero
 * resumes the waiting coroutine.
 */
#include "engine/connect/attempt_probes.hpp"

#include <algorithm>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <asio/co_spawn.hpp>

#include "callback_awaitable.hpp"
#include "engine/connect/traffic_probes.hpp"
#include "engine/engine.hpp"

namespace zorv::engine {
namespace {

// Collects one round's results as the probe tasks finish, on whichever worker they finish.
struct RoundResults {
  std::mutex mutex;
  std::vector<ProbeResult> results;
  // Set to the number of probes before any task starts, since an early finisher counts down while
  // others are still being spawned.
  std::size_t pending = 0;
  Done<std::vector<ProbeResult>> done;

  // An empty result still counts down, so a task that threw cannot keep the round waiting.
  void finish_one(std::optional<ProbeResult> result) {
    Done<std::vector<ProbeResult>> finished;
    std::vector<ProbeResult> all;
    {
      std::scoped_lock lock{mutex};
      if (result) results.push_back(std::move(*result));
      // With four probes the first three callers leave here; the fourth takes the count from 1 to
      // 0 and delivers.
      if (--pending > 0) return;
      finished = std::move(done);
      all = std::move(results);
    }
    // Called after the lock is released, so nothing the callback resumes runs under the mutex.
    finished(std::move(all));
  }
};

}  // namespace

std::vector<TrafficProbe> attempt_traffic_probes() {
  std::vector<TrafficProbe> probes = base_traffic_probes();
  probes.push_back(youtube_probe());
  return probes;
}

std::chrono::milliseconds probe_round_limit(std::optional<std::int64_t> deadline_ms, std::int64_t now_ms) {
  if (!deadline_ms) return std::chrono::milliseconds{kProbeLimitMs};
  // A deadline long past must not wrap around into a huge limit.
  const std::int64_t left = *deadline_ms < now_ms ? 0 : *deadline_ms - now_ms;
  return std::chrono::milliseconds{std::max(kMinProbeLimitMs, std::min(kProbeLimitMs, left))};
}

std::vector<TrafficProbe> probes_not_passed(const std::vector<TrafficProbe>& probes,
                                            const std::vector<ProbeResult>& results) {
  std::vector<TrafficProbe> left;
  for (const TrafficProbe& probe : probes) {
    const bool passed =
        std::ranges::any_of(results, [&](const ProbeResult& r) { return r.ok && r.target == probe.name; });
    if (!passed) left.push_back(probe);
  }
  return left;
}

asio::awaitable<std::vector<ProbeResult>> run_probe_round(Engine& engine, std::vector<TrafficProbe> probes,
                                                          std::chrono::milliseconds limit) {
  // Each task gets this shared handle, which keeps the engine alive until its probe ends.
  std::shared_ptr<Engine> self = engine.self_handle().lock();
  // An empty list must return here: no task would call finish_one, and the coroutine would never
  // resume.
  if (!self || probes.empty()) co_return std::vector<ProbeResult>{};
  auto round = std::make_shared<RoundResults>();
  round->pending = probes.size();
  auto start = [&](Done<std::vector<ProbeResult>> done) {
    // Stored before the first spawn, because a task on another worker may finish at once and need
    // it.
    round->done = std::move(done);
    for (TrafficProbe& probe : probes) {
      asio::co_spawn(engine.run_time().executor(), probe_attempt_traffic_task(self, std::move(probe), limit),
                     [round](std::exception_ptr error, ProbeResult result) {
                       round->finish_one(error ? std::nullopt : std::optional<ProbeResult>(std::move(result)));
                     });
    }
  };
  co_return co_await await_callback<std::vector<ProbeResult>>(std::move(start));
}

asio::awaitable<std::vector<ProbeResult>> run_attempt_probes(Engine& engine, std::optional<std::int64_t> deadline_ms,
                                                             bool strict) {
  const std::vector<TrafficProbe> probes = attempt_traffic_probes();
  std::vector<ProbeResult> results =
      co_await run_probe_round(engine, probes, probe_round_limit(deadline_ms, engine.current_time_ms()));
  if (judge_traffic_probes(results, strict)) co_return results;

  co_await engine.clock().sleep_for(kProbeRoundPause);
  // Exactly 1000 ms left ends here with the first round's results; 1001 ms allows a second round.
  if (deadline_ms && engine.current_time_ms() + kProbeRoundPause.count() >= *deadline_ms) co_return results;
  std::vector<TrafficProbe> again = probes_not_passed(probes, results);
  if (again.empty()) co_return results;
  std::vector<ProbeResult> second =
      co_await run_probe_round(engine, std::move(again), probe_round_limit(deadline_ms, engine.current_time_ms()));
  // A repeated name can now appear twice, for example failed and then passed.
  std::ranges::move(second, std::back_inserter(results));
  co_return results;
}

}  // namespace zorv::engine
