#include "main/tunnel_child.hpp"

#include <poll.h>
#include <signal.h>

#include <thread>

#include "sys/process_fd.hpp"

namespace zorv::helper {

TunnelChild::TunnelChild(std::unique_ptr<ChildProcess> process, UniqueFd process_fd)
    : process_(std::move(process)), process_fd_(std::move(process_fd)) {}

std::optional<ExitStatus> TunnelChild::try_wait() {
  if (!exit_status_) exit_status_ = process_->try_wait();
  return exit_status_;
}

// One poll interval, cut short when the process descriptor reports the exit, so that a sing-box
// that honours SIGTERM at once does not cost a whole interval.
void TunnelChild::wait_a_moment() {
  if (process_fd_.valid()) {
    pollfd exited{process_fd_.get(), POLLIN, 0};
    if (::poll(&exited, 1, static_cast<int>(kStopPollInterval.count())) >= 0) return;
  }
  std::this_thread::sleep_for(kStopPollInterval);
}

void TunnelChild::stop(const Clock& clock) {
  if (!exit_status_) {
    process_->send_signal(SIGTERM);
    const auto grace_ends = clock.monotonic_now() + kStopGracePeriod;
    while (!try_wait() && clock.monotonic_now() < grace_ends) wait_a_moment();
  }
  if (!try_wait()) {
    // The process is not reaped yet, so its id cannot have been reused; the descriptor is still
    // the sharper tool where the kernel has it.
    if (!process_fd_.valid() || !send_signal_through_process_fd(process_fd_.get(), SIGKILL)) {
      process_->send_signal(SIGKILL);
    }
  }
  if (auto status = process_->wait(); status) exit_status_ = *status;
  process_fd_.reset();
}

}  // namespace zorv::helper
