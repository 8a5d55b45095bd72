// Whether this start runs the window or hands over to the instance that does. A start that finds
// the data directory locked but no listener yet meets a first instance still starting up (waiting
// for the key store, say) or one that is ending: it waits for either to settle rather than exit
// with a line on standard error that a start from the desktop never shows.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>

#include "result.hpp"
#include "sleeper.hpp"
#include "unique_fd.hpp"

namespace zorv::startup {

inline constexpr std::chrono::milliseconds kInstanceWaitStep{100};
inline constexpr int kInstanceWaitSteps = 100;  // 10 s in all

struct InstanceClaim {
  bool handed_over = false;
  // When not handed over: the data-directory lock as lock_data_dir gave it; "ALREADY_RUNNING"
  // once the wait is over with neither a listener nor the lock.
  Result<UniqueFd> lock = UniqueFd{};
};

// After a failed hand-off: takes the lock; while another process holds it, tries `hand_over` and
// the lock again every kInstanceWaitStep, kInstanceWaitSteps times.
InstanceClaim claim_instance(const std::filesystem::path& data_dir, const std::function<bool()>& hand_over,
                             Sleeper& sleeper);

}  // namespace zorv::startup
