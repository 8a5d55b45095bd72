#include "engine/run_time.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include <asio/this_coro.hpp>

#include "testing/block_on.hpp"

namespace zorv::engine {
namespace {

TEST(RunBlocking, RunsOnTheBlockingPoolAndResumesOnTheWorkers) {
  RunTime run_time;
  auto task = [](RunTime& rt) -> asio::awaitable<std::pair<bool, bool>> {
    const bool on_pool = co_await run_blocking(
        rt.blocking_pool(), [&rt] { return rt.blocking_pool().get_executor().running_in_this_thread(); });
    auto worker = co_await asio::this_coro::executor;
    co_return std::pair{on_pool, worker.target<asio::thread_pool::executor_type>()->running_in_this_thread()};
  };

  auto [ran_on_pool, resumed_on_worker] = zorv::testing::block_on(run_time.executor(), task(run_time));

  EXPECT_TRUE(ran_on_pool);
  EXPECT_TRUE(resumed_on_worker);
}

TEST(RunBlocking, CarriesMoveOnlyValuesVoidAndExceptions) {
  RunTime run_time;
  auto task = [](RunTime& rt) -> asio::awaitable<std::string> {
    auto value = co_await run_blocking(rt.blocking_pool(), [] { return std::make_unique<std::string>("moved"); });
    int side_effect = 0;
    co_await run_blocking(rt.blocking_pool(), [&side_effect] { side_effect = 1; });
    std::string thrown;
    try {
      co_await run_blocking(rt.blocking_pool(), []() -> int { throw std::runtime_error("boom"); });
    } catch (const std::runtime_error& e) {
      thrown = e.what();
    }
    co_return *value + "/" + std::to_string(side_effect) + "/" + thrown;
  };

  EXPECT_EQ(zorv::testing::block_on(run_time.executor(), task(run_time)), "moved/1/boom");
}

TEST(RunBlocking, WorkOwningHeapMemoryIsDestroyedOnce) {
  RunTime run_time;
  auto task = [](RunTime& rt, std::string text) -> asio::awaitable<std::size_t> {
    auto work = [owned = std::move(text)] { return owned.size(); };
    co_return co_await run_blocking(rt.blocking_pool(), std::move(work));
  };
  EXPECT_EQ(zorv::testing::block_on(run_time.executor(), task(run_time, std::string(100, 'x'))), 100u);
}

}  // namespace
}  // namespace zorv::engine
