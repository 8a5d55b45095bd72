#include "server/request_line.hpp"

#include <poll.h>
#include <string.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "helper_protocol/records.hpp"

namespace zorv::helper {

LineOutcome read_request_line(int fd, WipedBuffer& line, std::chrono::milliseconds timeout) {
  constexpr std::size_t kBlockBytes = 8192;
  constexpr std::size_t kReadLimit = helper_protocol::kMaxRequestBytes + 1;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  char block[kBlockBytes];
  while (line.size() < kReadLimit) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return LineOutcome::kUnreadable;
    pollfd ready{fd, POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled < 0) return LineOutcome::kUnreadable;
    if (polled == 0) return LineOutcome::kUnreadable;
    const ssize_t n = ::recv(fd, block, std::min(kBlockBytes, kReadLimit - line.size()), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::explicit_bzero(block, sizeof block);
      return LineOutcome::kUnreadable;
    }
    if (n == 0) break;
    const std::string_view got(block, static_cast<std::size_t>(n));
    const std::size_t newline = got.find('\n');
    line.append(got.substr(0, newline == std::string_view::npos ? got.size() : newline + 1));
    ::explicit_bzero(block, static_cast<std::size_t>(n));
    if (newline != std::string_view::npos) break;
  }
  return line.size() > helper_protocol::kMaxRequestBytes ? LineOutcome::kTooLarge : LineOutcome::kLine;
}

}  // namespace zorv::helper
