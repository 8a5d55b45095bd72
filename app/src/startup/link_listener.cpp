/*
 * Serves the single-instance socket on one thread, one connection at a time: accept, check the
 * peer's user, read a line, parse it and pass the result to the sink. Waiting for a connection and
 * waiting for bytes share one poll helper that also watches a stop pipe, so closing the pipe's
 * write end interrupts either. Shutdown depends on its order: wake the thread, join it, close the
 * socket, then remove the socket file.
 */
#include "startup/link_listener.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "fd_io.hpp"
#include "startup/launch_argument.hpp"
#include "startup/startup_error.hpp"
#include "text.hpp"
#include "unix_socket.hpp"

namespace zorv::startup {
namespace {

// The socket file is 0600, but a file mode is checked only at connect: the peer's uid is the
// check that holds whatever happens to the path.
bool is_same_user(int connection_fd) { return peer_user_id(connection_fd) == ::getuid(); }

enum class Ready { kData, kStopped, kTimedOut, kFailed };

// Waits until `fd` is readable, `stop_fd` is readable, or the deadline passes.
Ready wait_readable(int fd, int stop_fd, std::optional<HandoffDeadline> deadline) {
  while (true) {
    int timeout_ms = -1;
    if (deadline) {
      // Computed anew each round, so an interrupted poll does not restart the full time. Rounding
      // up makes 0.4 ms left a 1 ms wait; rounded down it would be 0 and time out early.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return Ready::kTimedOut;
      timeout_ms = static_cast<int>(left.count());
    }
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    const int n = ::poll(fds, stop_fd >= 0 ? 2 : 1, timeout_ms);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Ready::kFailed;
    if (n == 0) continue;  // the deadline check above ends it
    // Tested before the data, so a busy peer cannot delay a stop. Any event counts, because
    // closing a pipe's write end is reported as POLLHUP, possibly without POLLIN.
    if (stop_fd >= 0 && fds[1].revents != 0) return Ready::kStopped;
    return Ready::kData;  // also an error or hang-up, which the read then reports
  }
}

bool is_readable(int fd) {
  if (fd < 0) return false;
  pollfd ready{fd, POLLIN, 0};
  return ::poll(&ready, 1, 0) == 1;
}

// Device and inode together tell whether a path still names the same file. lstat looks at a
// symbolic link itself, not at its target.
std::optional<std::pair<dev_t, ino_t>> file_identity(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  return std::pair{info.st_dev, info.st_ino};
}

}  // namespace

std::optional<std::string> read_handoff_line(int connection_fd, HandoffDeadline deadline, int stop_fd) {
  std::string line;
  char buffer[kHandoffReadChunkBytes];
  while (line.size() < kHandoffLineLimitBytes) {
    if (wait_readable(connection_fd, stop_fd, deadline) != Ready::kData) return std::nullopt;
    // Keeps the line within the limit: with 130000 bytes read, at most 1072 more are asked for,
    // not 8192.
    const std::size_t wanted = std::min(sizeof(buffer), kHandoffLineLimitBytes - line.size());
    const ssize_t n = ::recv(connection_fd, buffer, wanted, MSG_DONTWAIT);
    // Going back to the wait checks the deadline again, so a false wake-up cannot block or extend
    // the read.
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    const std::string_view chunk{buffer, static_cast<std::size_t>(n)};
    const std::size_t newline = chunk.find('\n');
    if (newline != std::string_view::npos) {
      line.append(chunk.substr(0, newline + 1));
      break;
    }
    line.append(chunk);
  }
  // Checked on the whole line, since a character may be split between two chunks.
  if (!text::is_valid_utf8(line)) return std::nullopt;
  return line;
}

void handle_handoff_connection(UniqueFd connection, LinkSink& sink, int stop_fd) {
  if (!is_same_user(connection.get())) return;
  // Set once before the first read, so it covers the connection as a whole and not each read.
  const HandoffDeadline deadline = std::chrono::steady_clock::now() + kHandoffConnectionTime;
  const std::optional<std::string> line = read_handoff_line(connection.get(), deadline, stop_fd);
  // A line that is unreadable, not UTF-8 or too slow is dropped, as taken: that start ends.
  const bool refused = line ? !sink.hand_over(parse_launch_argument(*line)) : is_readable(stop_fd);
  // The answer is best effort: a peer that has gone must not raise SIGPIPE, and a full buffer must
  // not stall the thread.
  if (refused) (void)::send(connection.get(), &kHandoffRefusedByte, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
}

Result<std::unique_ptr<LinkListener>> LinkListener::start(UniqueFd listening, std::filesystem::path socket_path,
                                                          LinkSink& sink) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return Error{StartupCode::kSocket, os_error_text(errno)};
  // Accepting after poll must not block when the peer has already gone.
  ::fcntl(listening.get(), F_SETFL, ::fcntl(listening.get(), F_GETFL) | O_NONBLOCK);
  std::unique_ptr<LinkListener> listener{new LinkListener(std::move(listening), std::move(socket_path), sink,
                                                          UniqueFd{pipe_fds[0]}, UniqueFd{pipe_fds[1]})};
  try {
    // The thread keeps a plain pointer to the listener, which stays valid because moving the
    // unique_ptr does not move the object. If the thread cannot start, the destructor still closes
    // the socket and removes its file.
    listener->thread_ = std::thread{[self = listener.get()] { self->run(); }};
  } catch (const std::system_error& error) {
    return Error{StartupCode::kSocket, error.what()};
  }
  return listener;
}

// socket_file_ is read from the member socket_path_, as the parameter has been moved from by then;
// socket_path_ must stay declared before it.
LinkListener::LinkListener(UniqueFd listening, std::filesystem::path socket_path, LinkSink& sink, UniqueFd stop_read,
                           UniqueFd stop_write)
    : listening_(std::move(listening)),
      socket_path_(std::move(socket_path)),
      socket_file_(file_identity(socket_path_)),
      sink_(sink),
      stop_read_(std::move(stop_read)),
      stop_write_(std::move(stop_write)) {}

LinkListener::~LinkListener() { stop(); }

void LinkListener::stop() {
  stop_write_.reset();
  // Joined before the socket is closed, or the thread could poll a descriptor number already
  // reused for something else.
  if (thread_.joinable()) thread_.join();
  // A repeated call ends here, before it touches the path.
  if (!listening_.valid()) return;
  listening_.reset();
  if (socket_file_ && file_identity(socket_path_) == socket_file_) ::unlink(socket_path_.c_str());
}

void LinkListener::run() {
  while (true) {
    const Ready ready = wait_readable(listening_.get(), stop_read_.get(), std::nullopt);
    if (ready == Ready::kStopped) return;
    sockaddr_storage peer{};
    socklen_t peer_size = sizeof(peer);
    // After a failed poll there is nothing to accept, so -1 sends it through the same pause as a
    // failed accept.
    const int accepted = ready == Ready::kData
                             ? ::accept4(listening_.get(), reinterpret_cast<sockaddr*>(&peer), &peer_size, SOCK_CLOEXEC)
                             : -1;
    if (accepted < 0) {
      // Dropped like any other failed accept; out of descriptors would otherwise spin a core.
      if (ready != Ready::kData || (errno != EINTR && errno != ECONNABORTED && errno != EAGAIN)) ::usleep(50'000);
      continue;
    }
    UniqueFd connection{accepted};
    if (peer.ss_family != AF_UNIX) continue;
    handle_handoff_connection(std::move(connection), sink_, stop_read_.get());
  }
}

}  // namespace zorv::startup
