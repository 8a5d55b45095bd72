/*
 * Drives the socket wait on a virtual clock and counts how many 250 ms sleeps it takes before it
 * ends, for a socket that is there, appears later or never comes.
 */
#include "commands/helper_socket_wait.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

#include "engine/engine.hpp"
#include "engine/testing/engine_test_bed.hpp"

namespace zorv::commands {
namespace {

using zorv::engine::testing::EngineTestBed;

// Starts the wait and counts the 250 ms steps of virtual time until it ends; `appear_after` steps
// the socket file shows up (never when negative).
int steps_until_the_wait_ends(EngineTestBed& bed, int appear_after) {
  auto engine = bed.make_engine();
  std::future<void> done = asio::co_spawn(bed.run_time().executor(), wait_for_helper_socket(*engine), asio::use_future);
  int steps = 0;
  while (done.wait_for(std::chrono::milliseconds{0}) != std::future_status::ready) {
    // The 200 ms are real time. When no sleeper turns up, the loop looks at the future again, so a
    // wait that has just ended is not counted as a step.
    if (!bed.clock().wait_for_sleepers(1, std::chrono::milliseconds{200})) continue;  // or it just ended
    // Created while the wait sleeps, so the next check sees it: with 2, the checks at steps 0, 1
    // and 2 miss it and the result is 3.
    if (steps == appear_after) std::ofstream{bed.paths().helper_socket};
    bed.clock().advance_ms(250);
    ++steps;
  }
  done.get();
  return steps;
}

TEST(HelperSocketWait, EndsAtTheFirstPresentCheckOrAfterTwentySleeps) {
  {
    SCOPED_TRACE("already there");
    EngineTestBed bed;
    std::filesystem::create_directories(bed.paths().helper_socket.parent_path());
    std::ofstream{bed.paths().helper_socket};
    EXPECT_EQ(steps_until_the_wait_ends(bed, -1), 0);
  }
  {
    SCOPED_TRACE("shows up during the third sleep");
    EngineTestBed bed;
    std::filesystem::create_directories(bed.paths().helper_socket.parent_path());
    EXPECT_EQ(steps_until_the_wait_ends(bed, 2), 3);
  }
  {
    SCOPED_TRACE("never");
    EngineTestBed bed;
    // Twenty absent checks each sleep once, the last included.
    EXPECT_EQ(steps_until_the_wait_ends(bed, -1), 20);
  }
}

}  // namespace
}  // namespace zorv::commands
