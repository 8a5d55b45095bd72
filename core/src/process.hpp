// The process seam: running outside programs (nft, resolvectl, systemctl, sing-box). Callers see
// an interface; only main() builds the POSIX version (posix_process_runner.hpp), tests pass
// core/testing's FakeProcessRunner.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fd_io.hpp"
#include "result.hpp"
#include "unique_fd.hpp"

namespace zorv {

// What a child's standard stream is connected to.
enum class StreamMode {
  kInherit,  // the parent's own stream
  kDiscard,  // /dev/null
  kPipe,     // a pipe to the parent: run() feeds or collects it, start() hands it over
};

struct ProcessCommand {
  std::string program;            // a path; looked up in PATH only when search_path is set
  std::vector<std::string> args;  // after argv[0], which is the program itself
  StreamMode stdin_mode = StreamMode::kInherit;
  StreamMode stdout_mode = StreamMode::kInherit;
  StreamMode stderr_mode = StreamMode::kInherit;
  bool search_path = false;
  std::string working_dir{};       // empty: the parent's
  bool new_process_group = false;  // lets a supervisor signal the child's whole group
};

struct ExitStatus {
  bool signaled = false;
  int code = 0;    // exit code when !signaled
  int signal = 0;  // terminating signal when signaled
  bool core_dumped = false;

  bool success() const { return !signaled && code == 0; }
  friend bool operator==(const ExitStatus&, const ExitStatus&) = default;
};

// "exit status: 1", or "signal: 9 (SIGKILL)" with " (core dumped)" when a core was written.
std::string describe_exit_status(const ExitStatus& status);

struct RunOutput {
  ExitStatus status;
  std::string stdout_text;  // collected only for StreamMode::kPipe
  std::string stderr_text;  // likewise
};

// The runner's error codes; the detail is os_error_text of the cause.
enum class ProcessCode { kStartFailed, kInputFailed, kWaitFailed };

inline constexpr std::pair<ProcessCode, std::string_view> kProcessCodeTexts[] = {
    {ProcessCode::kStartFailed, "PROCESS_START_FAILED"},
    {ProcessCode::kInputFailed, "PROCESS_INPUT_FAILED"},
    {ProcessCode::kWaitFailed, "PROCESS_WAIT_FAILED"},
};
constexpr std::string_view code_text(ProcessCode code) { return text_in_table(kProcessCodeTexts, code); }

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
  // A process file descriptor opened before the child could be reaped, so it never names a later
  // process that reuses the id; invalid where the kernel offers none. Can be taken once.
  virtual UniqueFd take_process_fd() = 0;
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
  // input closed (a write that fails or accepts nothing is kInputFailed, reported after the child
  // was reaped); kPipe outputs are collected.
  virtual Result<RunOutput> run(const ProcessCommand& command, std::string_view stdin_text = {}) = 0;
  virtual Result<std::unique_ptr<ChildProcess>> start(const ProcessCommand& command) = 0;
};

// The first of the candidates that exists (any kind of file, symbolic links followed).
std::optional<std::string> find_first_existing(const std::vector<std::string>& candidates);

}  // namespace zorv
