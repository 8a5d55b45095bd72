// The running sing-box as the tunnel state holds it: the process seam's child plus, when the
// kernel offers one, a process file descriptor for the final SIGKILL.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "clock.hpp"
#include "process.hpp"

namespace zorv::helper {

inline constexpr std::chrono::milliseconds kStopGracePeriod{3000};
inline constexpr std::chrono::milliseconds kStopPollInterval{100};

class TunnelChild {
 public:
  TunnelChild(std::unique_ptr<ChildProcess> process, UniqueFd process_fd);
  TunnelChild(TunnelChild&&) = default;
  TunnelChild& operator=(TunnelChild&&) = default;

  pid_t pid() const { return process_->pid(); }
  // Non-blocking: the exit status once collected (it is kept), else absent, also when the check
  // itself fails.
  std::optional<ExitStatus> try_wait();
  // SIGTERM unless the exit is collected already, up to the grace period for it to end (polled),
  // then SIGKILL, then a blocking wait. Cannot fail: undeliverable signals are ignored.
  void stop(const Clock& clock);

 private:
  void wait_a_moment();

  std::unique_ptr<ChildProcess> process_;
  UniqueFd process_fd_;
  std::optional<ExitStatus> exit_status_;
};

}  // namespace zorv::helper
