// Waiting in real time for what another thread or process does, where no event announces it: the
// one polling loop of the tests, so every such wait has a limit and a failed one returns false
// (for an ASSERT) instead of hanging the program.
#pragma once

#include <chrono>
#include <thread>

namespace zorv::testing {

inline constexpr std::chrono::milliseconds kWaitUntilPace{10};

// Calls `condition` until it returns true or `limit` of steady time has passed, sleeping `pace`
// between calls. True once the condition held; false when the limit ran out first.
template <class Condition>
bool wait_until(Condition&& condition, std::chrono::milliseconds limit,
                std::chrono::milliseconds pace = kWaitUntilPace) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(pace);
  }
  return true;
}

}  // namespace zorv::testing
