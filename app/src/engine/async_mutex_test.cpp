#include "engine/async_mutex.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "engine/run_time.hpp"
#include "testing/block_on.hpp"
#include "testing/fake_clock.hpp"

namespace zorv::engine {
namespace {

using namespace std::chrono_literals;

TEST(AsyncMutex, ServesWaitersFirstComeFirstServed) {
  RunTime run_time;
  AsyncMutex mutex;
  std::mutex order_mutex;
  std::vector<int> order;
  auto holder = mutex.try_lock();
  ASSERT_TRUE(holder);

  for (int id = 1; id <= 4; ++id) {
    run_time.spawn([](AsyncMutex& m, std::mutex& om, std::vector<int>& o, int id) -> asio::awaitable<void> {
      AsyncMutex::Guard guard = co_await m.lock();
      std::scoped_lock lock{om};
      o.push_back(id);
    }(mutex, order_mutex, order, id));
    while (mutex.waiter_count() < static_cast<std::size_t>(id)) std::this_thread::yield();
  }
  EXPECT_FALSE(mutex.try_lock());  // a newcomer does not overtake the queue
  holder.reset();

  while (mutex.is_locked()) std::this_thread::yield();
  std::scoped_lock lock{order_mutex};
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

TEST(AsyncMutex, WaiterYieldsItsWorkerAndHolderKeepsItAcrossAWait) {
  RunTime run_time{{.workers = 1, .blocking = 1}};
  zorv::testing::FakeClock clock;
  AsyncMutex mutex;
  std::atomic<bool> waiter_got_it = false;

  run_time.spawn([](AsyncMutex& m, zorv::testing::FakeClock& c) -> asio::awaitable<void> {
    AsyncMutex::Guard guard = co_await m.lock();
    co_await c.sleep_for(10s);  // holds the mutex across the wait
  }(mutex, clock));
  ASSERT_TRUE(clock.wait_for_sleepers(1));
  run_time.spawn([](AsyncMutex& m, std::atomic<bool>& got) -> asio::awaitable<void> {
    AsyncMutex::Guard guard = co_await m.lock();
    got = true;
  }(mutex, waiter_got_it));
  while (mutex.waiter_count() < 1) std::this_thread::yield();

  // The only worker is free: another task still runs while the waiter waits.
  EXPECT_EQ(zorv::testing::block_on(run_time.executor(), []() -> asio::awaitable<int> { co_return 7; }()), 7);
  EXPECT_FALSE(waiter_got_it);

  clock.advance_ms(10'000);
  while (!waiter_got_it) std::this_thread::yield();
  run_time.stop();
}

}  // namespace
}  // namespace zorv::engine
