// One run of sing-box, owned whole: the child process, its process descriptor, the ring of its own
// output lines and the two threads that read its output into that ring. A start makes a new run,
// so nothing the previous run wrote late can reach the next run's failure text, and stopping a run
// joins its readers.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "clock.hpp"
#include "process.hpp"
#include "result.hpp"
#include "sleeper.hpp"
#include "sys/daemon_paths.hpp"
#include "tunnel/output_ring.hpp"

namespace zorv::helper {

inline constexpr std::chrono::milliseconds kStopGracePeriod{3000};
inline constexpr std::chrono::milliseconds kStopPollInterval{100};

// "run", "-c", <active config>, "-D", <state dir>, "--disable-color".
std::vector<std::string> sing_box_arguments(const DaemonPaths& paths);

class TunnelRun {
 public:
  // Starts the program with the null device as its input and one pipe each for its output and its
  // errors (environment and working directory are the daemon's; every descriptor of the daemon is
  // close-on-exec), then its two readers. When a reader cannot be started the child is killed and
  // reaped before the error returns. The error detail is the system error
  // ("No such file or directory (os error 2)").
  static Result<std::unique_ptr<TunnelRun>> launch(ProcessRunner& runner, const std::string& program,
                                                   const DaemonPaths& paths);

  // A run that was never stopped is killed (SIGKILL) and reaped, and its readers joined.
  ~TunnelRun();
  TunnelRun(const TunnelRun&) = delete;
  TunnelRun& operator=(const TunnelRun&) = delete;

  // Non-blocking: the exit status once collected (it is kept), else absent, also when the check
  // itself fails.
  std::optional<ExitStatus> try_wait();
  // SIGTERM unless the exit is collected already, up to the grace period for it to end (polled),
  // then SIGKILL and a blocking wait; then the readers take what the pipes still hold and are
  // joined. Cannot fail: undeliverable signals are ignored. A second call does nothing.
  void stop(const Clock& clock, Sleeper& sleeper);

  // The newest line with "FATAL" or "ERROR", else the newest line, else "".
  std::string find_last_error_line() const { return output_.find_last_error_line(); }

 private:
  explicit TunnelRun(std::unique_ptr<ChildProcess> process);
  Status start_readers();
  void wait_a_moment(Sleeper& sleeper);
  void join_readers();

  std::unique_ptr<ChildProcess> process_;
  UniqueFd process_fd_;
  UniqueFd reader_stop_;  // an eventfd: readable once the readers are to finish
  OutputRing output_;
  std::vector<std::thread> readers_;  // joined before output_ goes
  std::optional<ExitStatus> exit_status_;
  bool stopped_ = false;
};

}  // namespace zorv::helper
