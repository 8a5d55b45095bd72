// Bridges a callback-style operation into a coroutine of the asynchronous run time.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

namespace zorv {

// The completion a callback-style operation calls exactly once, from any thread.
template <class T>
using Done = std::function<void(T)>;

// Stands for "no value" where a completion carries nothing.
struct Nothing {};

// Suspends the calling coroutine until `start(done)` has called `done(value)`; the coroutine then
// resumes on its own executor, never on the thread that called `done`. A `done` that is dropped
// without being called destroys the suspended coroutine.
template <class T, class Start>
asio::awaitable<T> await_callback(Start start) {
  return asio::async_initiate<const asio::use_awaitable_t<>&, void(T)>(
      [start = std::move(start)](auto handler) mutable {
        using Handler = decltype(handler);
        auto shared = std::make_shared<Handler>(std::move(handler));
        start(Done<T>{[shared](T value) {
          auto executor = asio::get_associated_executor(*shared);
          asio::post(executor, [shared, value = std::move(value)]() mutable { std::move (*shared)(std::move(value)); });
        }});
      },
      asio::use_awaitable);
}

}  // namespace zorv
