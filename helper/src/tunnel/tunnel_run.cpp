#include "tunnel/tunnel_run.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>

#include <cerrno>
#include <system_error>

#include "process_fd.hpp"
#include "sys/daemon_error.hpp"
#include "tunnel/output_pump.hpp"

namespace zorv::helper {

std::vector<std::string> sing_box_arguments(const DaemonPaths& paths) {
  return {"run", "-c", paths.active_config.string(), "-D", paths.state_dir.string(), "--disable-color"};
}

TunnelRun::TunnelRun(std::unique_ptr<ChildProcess> process)
    : process_(std::move(process)), process_fd_(process_->take_process_fd()) {}

Result<std::unique_ptr<TunnelRun>> TunnelRun::launch(ProcessRunner& runner, const std::string& program,
                                                     const DaemonPaths& paths) {
  ProcessCommand command;
  command.program = program;
  command.args = sing_box_arguments(paths);
  command.stdin_mode = StreamMode::kDiscard;
  command.stdout_mode = StreamMode::kPipe;
  command.stderr_mode = StreamMode::kPipe;
  auto started = runner.start(command);
  if (!started) return started.error();
  std::unique_ptr<TunnelRun> run(new TunnelRun(std::move(*started)));
  // A run whose output nobody reads would block sing-box on a full pipe: no readers, no run.
  if (auto readers = run->start_readers(); !readers) return readers.error();
  return run;
}

Status TunnelRun::start_readers() {
  reader_stop_.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!reader_stop_.valid()) return Error{DaemonCode::kThreadFailed, os_error_text(errno)};
  UniqueFd pipes[] = {process_->take_stdout(), process_->take_stderr()};
  try {
    for (UniqueFd& pipe : pipes) {
      readers_.emplace_back([this, pipe = std::move(pipe)]() mutable {
        pump_tunnel_output(std::move(pipe), reader_stop_.get(), output_);
      });
    }
  } catch (const std::system_error& e) {
    return Error{DaemonCode::kThreadFailed, os_error_text(e.code().value())};
  }
  return {};
}

TunnelRun::~TunnelRun() {
  if (!stopped_) {
    if (!try_wait()) process_->send_signal(SIGKILL);
    (void)process_->wait();
  }
  join_readers();
}

std::optional<ExitStatus> TunnelRun::try_wait() {
  if (!exit_status_) exit_status_ = process_->try_wait();
  return exit_status_;
}

// One poll interval, cut short when the process descriptor reports the exit, so that a sing-box
// that honours SIGTERM at once does not cost a whole interval.
void TunnelRun::wait_a_moment(Sleeper& sleeper) {
  if (process_fd_.valid()) {
    pollfd exited{process_fd_.get(), POLLIN, 0};
    if (::poll(&exited, 1, static_cast<int>(kStopPollInterval.count())) >= 0) return;
  }
  sleeper.sleep_for(kStopPollInterval);
}

void TunnelRun::stop(const Clock& clock, Sleeper& sleeper) {
  if (stopped_) return;
  stopped_ = true;
  if (!try_wait()) {
    process_->send_signal(SIGTERM);
    const auto grace_ends = clock.monotonic_now() + kStopGracePeriod;
    while (!try_wait() && clock.monotonic_now() < grace_ends) wait_a_moment(sleeper);
  }
  if (!try_wait()) {
    // Not reaped yet, so the id cannot have been reused; the descriptor is still the sharper tool
    // where the kernel has it.
    if (!process_fd_.valid() || !send_signal_through_process_fd(process_fd_.get(), SIGKILL)) {
      process_->send_signal(SIGKILL);
    }
  }
  if (auto status = process_->wait(); status) exit_status_ = *status;
  process_fd_.reset();
  join_readers();
}

void TunnelRun::join_readers() {
  if (readers_.empty()) return;
  const std::uint64_t one = 1;
  (void)!::write(reader_stop_.get(), &one, sizeof one);
  for (std::thread& reader : readers_) reader.join();
  readers_.clear();
}

}  // namespace zorv::helper
