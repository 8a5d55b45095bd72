// The process seam: running outside programs (nft, resolvectl, systemctl, sing-box). Callers see
// an interface; only main() builds the POSIX version, tests may pass a fake.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"

namespace zorv {

// Owns one file descriptor; closes it when it goes. Move-only.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

// What a child's standard stream is connected to.
enum class StreamMode {
  kInherit,  // the parent's own stream
  kDiscard,  // /dev/null
  kPipe,     // a pipe to the parent: run() feeds or collects it, start() hands it over
};

struct ProcessCommand {
  std::string program;              // a path; looked up in PATH only when search_path is set
  std::vector<std::string> args;    // after argv[0], which is the program itself
  StreamMode stdin_mode = StreamMode::kInherit;
  StreamMode stdout_mode = StreamMode::kInherit;
  StreamMode stderr_mode = StreamMode::kInherit;
  bool search_path = false;
  std::string working_dir;          // empty: the parent's
  bool new_process_group = false;   // lets a supervisor signal the child's whole group
};

struct ExitStatus {
  bool signaled = false;
  int code = 0;        // exit code when !signaled
  int signal = 0;      // terminating signal when signaled
  bool core_dumped = false;

  bool success() const { return !signaled && code == 0; }
  friend bool operator==(const ExitStatus&, const ExitStatus&) = default;
};

// "exit status: 1", or "signal: 9 (SIGKILL)" with " (core dumped)" when a core was written.
std::string describe_exit_status(const ExitStatus& status);

// The operating system's text for an error number, then " (os error N)".
std::string os_error_text(int error_number);

struct RunOutput {
  ExitStatus status;
  std::string stdout_text;  // collected only for StreamMode::kPipe
  std::string stderr_text;  // likewise
};

// Error codes of the runner; the detail is os_error_text of the cause.
inline constexpr std::string_view kProcessStartFailed = "PROCESS_START_FAILED";
inline constexpr std::string_view kProcessInputFailed = "PROCESS_INPUT_FAILED";
inline constexpr std::string_view kProcessWaitFailed = "PROCESS_WAIT_FAILED";

// A started child. The destructor of the POSIX version kills (SIGKILL) and reaps a child that was
// not waited for, so no zombie outlives its owner.
class ChildProcess {
 public:
  virtual ~ChildProcess() = default;
  virtual pid_t pid() const = 0;
  // The parent's ends of the kPipe streams; each can be taken once (invalid otherwise).
  virtual UniqueFd take_stdin() = 0;
  virtual UniqueFd take_stdout() = 0;
  virtual UniqueFd take_stderr() = 0;
  // Sends a signal to the child (to its group when it has its own); false when it is gone.
  virtual bool send_signal(int signal_number) = 0;
  // Non-blocking: the status once the child has ended, else absent.
  virtual std::optional<ExitStatus> try_wait() = 0;
  virtual Result<ExitStatus> wait() = 0;
};

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Runs to the end without a time-out. With stdin as kPipe the whole stdin_text is written and the
  // input closed (a write that fails or accepts nothing is kProcessInputFailed, reported after the
  // child was reaped); kPipe outputs are collected.
  virtual Result<RunOutput> run(const ProcessCommand& command, std::string_view stdin_text = {}) = 0;
  virtual Result<std::unique_ptr<ChildProcess>> start(const ProcessCommand& command) = 0;
};

class PosixProcessRunner final : public ProcessRunner {
 public:
  Result<RunOutput> run(const ProcessCommand& command, std::string_view stdin_text = {}) override;
  Result<std::unique_ptr<ChildProcess>> start(const ProcessCommand& command) override;
};

// The first of the candidates that exists (any kind of file, symbolic links followed).
std::optional<std::string> find_first_existing(const std::vector<std::string>& candidates);

}  // namespace zorv
