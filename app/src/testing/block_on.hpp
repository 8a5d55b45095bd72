// Runs one coroutine on an executor and waits for it on the calling (test) thread: the API tests'
// one-thread pool, the engine tests' RunTime (EngineTestBed::run).
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <type_traits>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

namespace zorv::testing {

inline constexpr std::chrono::seconds kBlockOnLimit{60};

// The coroutine's result (an exception it throws is rethrown here). A coroutine still running
// after `limit` of real time is a hung test: the process stops with a message, since the
// coroutine may still use the caller's objects.
template <class T>
T block_on(const asio::any_io_executor& executor, asio::awaitable<T> task, std::chrono::seconds limit = kBlockOnLimit) {
  // asio's future needs a default-constructible value; Result has none, so it travels in an optional.
  using Value = std::conditional_t<std::is_void_v<T>, void, std::optional<T>>;
  auto wrapped = [](asio::awaitable<T> inner) -> asio::awaitable<Value> {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(inner);
    } else {
      co_return co_await std::move(inner);
    }
  };
  std::future<Value> done = asio::co_spawn(executor, wrapped(std::move(task)), asio::use_future);
  if (done.wait_for(limit) != std::future_status::ready) {
    std::fprintf(stderr, "block_on: the coroutine did not finish within %lld s\n",
                 static_cast<long long>(limit.count()));
    std::abort();
  }
  if constexpr (std::is_void_v<T>) {
    done.get();
  } else {
    return std::move(*done.get());
  }
}

}  // namespace zorv::testing
