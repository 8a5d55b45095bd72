/*
 * Times a TCP connect to a server given as a numeric address and reports it in milliseconds.
 * measure_node_latency turns the text into a socket address with probe_address, hands that to
 * open_tcp_connection and drops the connection once it stands. parse_socket_address builds the
 * same kind of structure from "host:port" text, where an IPv6 host must be in brackets. Names are
 * not looked up, and failures come back as values: no address, an empty descriptor or kFailed.
 */
#include "engine/latency_probe.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "unique_fd.hpp"

namespace zorv::engine {

std::optional<sockaddr_storage> probe_address(std::string_view address, std::uint16_t port) {
  sockaddr_storage storage{};
  std::string literal(address);
  if (literal.find('\0') != std::string::npos) return std::nullopt;

  auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
  if (::inet_pton(AF_INET, literal.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    return storage;
  }
  // A bare IPv6 literal gets its brackets here: "addr" + ":443" would never parse.
  if (literal.size() >= 2 && literal.front() == '[' && literal.back() == ']') {
    literal = literal.substr(1, literal.size() - 2);
  }
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
  if (::inet_pton(AF_INET6, literal.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    return storage;
  }
  return std::nullopt;
}

std::optional<sockaddr_storage> parse_socket_address(std::string_view text) {
  // The last colon splits the text: "[::1]:443" gives "[::1]" and "443". A bare "::1:443" gives
  // the host "::1", which then fails as IPv4.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = text.substr(0, colon);
  const std::string_view port_text = text.substr(colon + 1);
  // Five digits reach 99999 at most, so the sum below cannot overflow before the 65535 check.
  if (port_text.empty() || port_text.size() > 5) return std::nullopt;
  std::uint32_t port = 0;
  for (char c : port_text) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (port > 65535) return std::nullopt;

  sockaddr_storage storage{};
  const bool bracketed = host.size() >= 2 && host.front() == '[' && host.back() == ']';
  const std::string literal(bracketed ? host.substr(1, host.size() - 2) : host);
  if (literal.find('\0') != std::string::npos) return std::nullopt;
  if (bracketed) {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    if (::inet_pton(AF_INET6, literal.c_str(), &v6->sin6_addr) != 1) return std::nullopt;
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<std::uint16_t>(port));
    return storage;
  }
  auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
  if (::inet_pton(AF_INET, literal.c_str(), &v4->sin_addr) != 1) return std::nullopt;
  v4->sin_family = AF_INET;
  v4->sin_port = htons(static_cast<std::uint16_t>(port));
  return storage;
}

UniqueFd open_tcp_connection(const sockaddr_storage& target, std::chrono::milliseconds timeout) {
  // One deadline covers the whole wait, so a poll restarted after a signal gets just the time that
  // is left.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  UniqueFd fd(::socket(target.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return {};
  const socklen_t size = target.ss_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&target), size) == 0) return fd;
  if (errno != EINPROGRESS) return {};
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Less than one whole millisecond left counts as expired. A negative value must not reach
    // poll, which would wait without limit.
    if (left.count() <= 0) return {};
    pollfd pfd{fd.get(), POLLOUT, 0};
    const int ready = ::poll(&pfd, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return {};
    break;
  }
  int error = 0;
  socklen_t error_size = sizeof(error);
  // POLLOUT is also raised when the connect was refused; SO_ERROR tells the two apart.
  if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &error_size) != 0 || error != 0) return {};
  return fd;
}

LatencyResult measure_node_latency(std::string_view address, std::uint16_t port, std::chrono::milliseconds timeout) {
  const auto start = std::chrono::steady_clock::now();
  const LatencyResult failed{selection::LatencyState::kFailed, 0};
  const auto target = probe_address(address, port);
  if (!target) return failed;
  if (open_tcp_connection(*target, timeout).get() < 0) return failed;
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  // A loopback connect of 0.2 ms truncates to 0 and is reported as 1, so 0 stays the value of a
  // failed result.
  const auto ms = static_cast<std::uint32_t>(std::clamp<std::int64_t>(elapsed, 1, UINT32_MAX));
  return {selection::LatencyState::kMeasured, ms};
}

}  // namespace zorv::engine
