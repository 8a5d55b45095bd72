/*
 * Starts one coroutine per probe and resumes the waiting caller once, when the last of them has
 * ended. The tasks share a counter and a result list, kept alive by their completion handlers. A
 * task that throws still counts down, so it can't hold up the caller.
 */
#include "engine/connect/probe_set.hpp"

#include <exception>
#include <mutex>

#include <asio/co_spawn.hpp>

#include "callback_awaitable.hpp"
#include "engine/connect/traffic_probes.hpp"
#include "engine/engine.hpp"

namespace zorv::engine {
namespace {

struct Gathered {
  std::mutex mutex;  // guards results and pending
  std::vector<ProbeResult> results;
  std::size_t pending = 0;
  Done<std::vector<ProbeResult>> done;

  void finish_one(std::exception_ptr failed, ProbeResult result) {
    std::unique_lock lock{mutex};
    if (!failed) results.push_back(std::move(result));
    if (--pending != 0) return;
    std::vector<ProbeResult> all = std::move(results);
    // Unlocked first so that done, and whatever it resumes, doesn't run with the mutex held.
    lock.unlock();
    done(std::move(all));
  }
};

}  // namespace

asio::awaitable<std::vector<ProbeResult>> run_probe_set(std::shared_ptr<Engine> engine,
                                                        std::vector<TrafficProbe> probes,
                                                        std::chrono::milliseconds time_limit) {
  // Without a task nothing would ever call done, and the caller would wait forever.
  if (probes.empty()) co_return std::vector<ProbeResult>{};
  auto start = [engine, probes = std::move(probes), time_limit](Done<std::vector<ProbeResult>> done) mutable {
    auto gathered = std::make_shared<Gathered>();
    // The full count is set before the first spawn, as a task may finish while others are still
    // being started.
    gathered->pending = probes.size();
    gathered->done = std::move(done);
    for (TrafficProbe& probe : probes) {
      asio::co_spawn(engine->run_time().executor(), probe_attempt_traffic_task(engine, std::move(probe), time_limit),
                     [gathered](std::exception_ptr failed, ProbeResult result) {
                       gathered->finish_one(failed, std::move(result));
                     });
    }
  };
  co_return co_await await_callback<std::vector<ProbeResult>>(std::move(start));
}

}  // namespace zorv::engine
