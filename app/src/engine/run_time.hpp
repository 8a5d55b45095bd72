// The asynchronous run time of zorv-vpn: a small pool of workers for coroutines and a blocking
// pool for file, socket and process work that would hold a worker.
//
// Main builds one and keeps it until the process ends; tests build one per fixture and call
// stop() before the objects its tasks use go away.
#pragma once

#include <cstddef>
#include <exception>
#include <type_traits>
#include <utility>
#include <variant>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

#include "callback_awaitable.hpp"

namespace zorv::engine {

struct RunTimeSizes {
  std::size_t workers = 4;
  // Latency probes run all at once, one task each; a pool this size keeps a ranking short.
  std::size_t blocking = 16;
};

class RunTime {
 public:
  explicit RunTime(RunTimeSizes sizes = {});
  // Stops both pools; tasks still suspended are destroyed, not finished.
  ~RunTime();
  RunTime(const RunTime&) = delete;
  RunTime& operator=(const RunTime&) = delete;

  asio::any_io_executor executor() { return workers_.get_executor(); }
  asio::thread_pool& blocking_pool() { return blocking_; }

  // Starts a task that nobody awaits; an exception escaping it is dropped with the task.
  void spawn(asio::awaitable<void> task);

  // Stops both pools and waits for their threads; queued work is discarded. Idempotent.
  void stop();

 private:
  asio::thread_pool workers_;
  asio::thread_pool blocking_;
};

// Runs `work` on the blocking pool and resumes the calling coroutine on its own executor with the
// result. An exception thrown by `work` is rethrown in the coroutine.
template <class Work>
auto run_blocking(asio::thread_pool& pool, Work work) -> asio::awaitable<std::invoke_result_t<Work&>> {
  using R = std::invoke_result_t<Work&>;
  using Value = std::conditional_t<std::is_void_v<R>, Nothing, R>;
  using Outcome = std::variant<Value, std::exception_ptr>;
  // Named, not a temporary inside the co_await: GCC 12 destroyed such a temporary twice, and with
  // it whatever the work owned.
  auto start = [&pool, work = std::move(work)](Done<Outcome> done) mutable {
    asio::post(pool, [work = std::move(work), done = std::move(done)]() mutable {
      try {
        if constexpr (std::is_void_v<R>) {
          work();
          done(Outcome{Nothing{}});
        } else {
          done(Outcome{std::in_place_index<0>, work()});
        }
      } catch (...) {
        done(Outcome{std::current_exception()});
      }
    });
  };
  Outcome outcome = co_await await_callback<Outcome>(std::move(start));
  if (outcome.index() == 1) std::rethrow_exception(std::get<1>(outcome));
  if constexpr (!std::is_void_v<R>) co_return std::get<0>(std::move(outcome));
}

}  // namespace zorv::engine
