#include "testing/fake_clock.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

namespace zorv::testing {
namespace {

using namespace std::chrono_literals;

TEST(FakeClock, WallStepDoesNotMoveTheSteadyClock) {
  FakeClock clock{5'000};
  const auto steady = clock.monotonic_now();

  clock.set_ms(1'000);
  EXPECT_EQ(clock.now_ms(), 1'000);
  EXPECT_EQ(clock.monotonic_now(), steady);

  clock.advance_ms(250);
  EXPECT_EQ(clock.now_ms(), 1'250);
  EXPECT_EQ(clock.monotonic_now() - steady, 250ms);
}

TEST(FakeClock, SleepersWakeInDeadlineOrderOnlyOnceTimeReachesThem) {
  FakeClock clock;
  asio::io_context io;
  auto work = asio::make_work_guard(io);
  std::thread runner([&io] { io.run(); });
  std::mutex woke_mutex;
  std::vector<int> woke;
  auto sleeper = [&](int ms) -> asio::awaitable<void> {
    co_await clock.sleep_for(std::chrono::milliseconds{ms});
    std::scoped_lock lock{woke_mutex};
    woke.push_back(ms);
  };
  auto woken = [&] {
    std::scoped_lock lock{woke_mutex};
    return woke;
  };
  for (int ms : {300, 100, 200}) asio::co_spawn(io, sleeper(ms), asio::detached);
  asio::co_spawn(io, sleeper(0), asio::detached);  // no wait at all
  ASSERT_TRUE(clock.wait_for_sleepers(3));

  clock.advance_ms(99);
  std::this_thread::sleep_for(20ms);  // the point: given real time, still no sleeper wakes early
  EXPECT_EQ(woken(), (std::vector<int>{0}));
  clock.advance_ms(101);  // t = 200
  while (woken().size() < 3) std::this_thread::yield();
  EXPECT_EQ(woken(), (std::vector<int>{0, 100, 200}));
  EXPECT_EQ(clock.sleeper_count(), 1u);

  clock.advance_ms(100);
  while (woken().size() < 4) std::this_thread::yield();
  work.reset();
  runner.join();
}

}  // namespace
}  // namespace zorv::testing
