#include "startup/handoff.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "startup/app_socket.hpp"
#include "startup/link_listener.hpp"
#include "text.hpp"
#include "unique_fd.hpp"
#include "unix_socket.hpp"

namespace zorv::startup {

namespace {

// The listener closes the connection when the window has the line; a byte before the end is its
// refusal, and a reset means it never read the line (its socket closed with the line queued).
bool await_handoff_answer(int fd) {
  const auto deadline = std::chrono::steady_clock::now() + kHandoffAnswerTime;
  while (true) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return true;
    pollfd ready{fd, POLLIN, 0};
    const int n = ::poll(&ready, 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) continue;  // the deadline check above ends it
    char answer = 0;
    const ssize_t got = ::recv(fd, &answer, 1, MSG_DONTWAIT);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return got == 0;
  }
}

}  // namespace

std::string handoff_line(const std::optional<std::string>& launch_argument) {
  std::string line = launch_argument.value_or("");
  for (char& c : line) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  line += '\n';
  return line;
}

std::string absolute_launch_argument(std::string_view argument, const std::filesystem::path& working_dir) {
  const std::string_view path = text::trim(argument);
  if (path.empty() || path.find("://") != std::string_view::npos || path.front() == '/') {
    return std::string{argument};
  }
  return (working_dir / std::filesystem::path{std::string{path}}).string();
}

bool try_handoff(const std::filesystem::path& socket_path, std::string_view line) {
  const std::optional<sockaddr_un> address = unix_address(socket_path);
  if (!address) return false;
  UniqueFd fd{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  if (!fd.valid()) return false;
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) return false;
  // The line may be a share link with its credentials: it goes only to a listener of this user,
  // whoever managed to put a socket at the path.
  if (peer_user_id(fd.get()) != ::getuid()) return false;
  // The listener reads no more than its limit; bytes past it would stay unread, and a connection
  // closed with unread bytes reaches this side as a reset, which reads as a refusal.
  line = line.substr(0, std::min(line.size(), kHandoffLineLimitBytes));
  std::size_t written = 0;
  while (written < line.size()) {
    // MSG_NOSIGNAL: a listener that goes away mid-write is a failed hand-off, not a SIGPIPE.
    const ssize_t n = ::send(fd.get(), line.data() + written, line.size() - written, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  ::shutdown(fd.get(), SHUT_WR);
  return await_handoff_answer(fd.get());
}

}  // namespace zorv::startup
