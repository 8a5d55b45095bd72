#include "sys/scheme_handler_query.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <thread>

#include "text.hpp"

namespace zorv::sys {
namespace {

using SteadyTime = std::chrono::steady_clock::time_point;

constexpr std::size_t kMaxAnswerBytes = 64 * 1024;
constexpr std::chrono::milliseconds kExitPollInterval{5};

std::chrono::milliseconds left_until(SteadyTime deadline) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
}

// The child's standard output up to its end; none when the deadline comes first. Bytes past the
// limit are read and dropped, so a talkative child never blocks on a full pipe.
std::optional<std::string> read_until_end(int fd, SteadyTime deadline) {
  std::string out;
  char buffer[4096];
  for (;;) {
    const auto left = left_until(deadline);
    if (left.count() <= 0) return std::nullopt;
    pollfd ready{fd, POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return std::nullopt;
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return out;
    if (out.size() < kMaxAnswerBytes) out.append(buffer, static_cast<std::size_t>(got));
  }
}

std::optional<ExitStatus> wait_until(ChildProcess& child, SteadyTime deadline) {
  for (;;) {
    if (auto status = child.try_wait()) return status;
    if (left_until(deadline).count() <= 0) return std::nullopt;
    std::this_thread::sleep_for(kExitPollInterval);
  }
}

}  // namespace

bool has_default_scheme_handler(ProcessRunner& runner, const SchemeHandlerQuery& query, std::string_view scheme) {
  ProcessCommand command;
  command.program = query.program;
  command.args = {"query", "default", "x-scheme-handler/" + std::string(scheme)};
  command.stdin_mode = StreamMode::kDiscard;
  command.stdout_mode = StreamMode::kPipe;
  command.stderr_mode = StreamMode::kDiscard;
  command.search_path = query.program.find('/') == std::string::npos;
  // xdg-mime is a script: its own children must go with it when the time runs out.
  command.new_process_group = true;

  const SteadyTime deadline = std::chrono::steady_clock::now() + query.timeout;
  auto started = runner.start(command);
  if (!started) return false;
  ChildProcess& child = **started;
  const UniqueFd output = child.take_stdout();

  const std::optional<std::string> answer = read_until_end(output.get(), deadline);
  const std::optional<ExitStatus> status = answer ? wait_until(child, deadline) : std::nullopt;
  if (!status) {
    child.send_signal(SIGKILL);
    (void)child.wait();
    return false;
  }
  return status->success() && !text::is_blank(text::to_valid_utf8(*answer));
}

}  // namespace zorv::sys
