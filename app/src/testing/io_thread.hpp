// One thread running an io_context: where an API test's coroutines run (block_on), without the
// engine's RunTime.
#pragma once

#include <thread>

#include <asio/any_io_executor.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

namespace zorv::testing {

class IoThread {
 public:
  IoThread();
  // Stops, then destroys the tasks still suspended (not finished).
  ~IoThread();
  IoThread(const IoThread&) = delete;
  IoThread& operator=(const IoThread&) = delete;

  asio::any_io_executor executor() { return io_.get_executor(); }

  // Stops the context and waits for the thread; queued work is discarded. Idempotent.
  void stop();

 private:
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  std::thread thread_;
};

}  // namespace zorv::testing
