#include "shell/main_loop.hpp"

#include <glib.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "testing/wait_until.hpp"

namespace zorv::shell {
namespace {

void run_pending_main_loop_work() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// No loop runs here, as after the window closed: GLib's invoke would then run work at once on the
// posting thread. Work waits for the main thread, and none runs once the queue is closed.
TEST(MainLoopQueue, WorkRunsOnTheMainThreadOnlyAndNotAfterClose) {
  const MainLoopQueue queue;
  std::vector<std::string> runs;
  std::vector<std::thread::id> threads;
  auto post_from_worker = [&](const std::string& name) {
    std::thread{[&] {
      queue.post([&runs, &threads, name] {
        runs.push_back(name);
        threads.push_back(std::this_thread::get_id());
      });
    }}.join();
  };

  post_from_worker("first");
  EXPECT_TRUE(runs.empty()) << "ran on the posting thread";
  run_pending_main_loop_work();
  EXPECT_EQ(runs, std::vector<std::string>{"first"});
  EXPECT_EQ(threads, std::vector<std::thread::id>{std::this_thread::get_id()});

  post_from_worker("queued before the close");
  const MainLoopQueue copy = queue;
  copy.close();
  post_from_worker("posted after the close");
  run_pending_main_loop_work();
  EXPECT_EQ(runs, std::vector<std::string>{"first"});
}

// The listener's hand-off waits until the window has the line, or learns that it never will.
TEST(MainLoopQueue, RunAndWaitEndsWhenTheWorkRanOrTheQueueClosed) {
  const MainLoopQueue queue;
  std::atomic<int> runs = 0;
  auto waiting = std::async(std::launch::async, [&] { return queue.run_and_wait([&] { ++runs; }); });
  EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds{200}), std::future_status::timeout)
      << "ended before the work ran";
  while (waiting.wait_for(std::chrono::milliseconds{0}) != std::future_status::ready) run_pending_main_loop_work();
  EXPECT_TRUE(waiting.get());
  EXPECT_EQ(runs, 1);

  auto abandoned = std::async(std::launch::async, [&] { return queue.run_and_wait([&] { ++runs; }); });
  // Closed once the work is queued in the main context, where it would run next.
  EXPECT_TRUE(testing::wait_until([] { return g_main_context_pending(nullptr) == TRUE; }, std::chrono::seconds{5}));
  queue.close();
  EXPECT_FALSE(abandoned.get());
  run_pending_main_loop_work();
  EXPECT_EQ(runs, 1) << "work ran after the close";
  EXPECT_FALSE(queue.run_and_wait([&] { ++runs; }));
}

}  // namespace
}  // namespace zorv::shell
