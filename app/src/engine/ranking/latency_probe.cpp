#include "engine/ranking/latency_probe.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "decimal.hpp"
#include "host_port.hpp"
#include "mapper/ip_literal.hpp"
#include "unique_fd.hpp"

namespace zorv::engine {

namespace {

sockaddr_storage socket_address(const IpAddress& address, std::uint16_t port) {
  sockaddr_storage storage{};
  if (address.is_v6) {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    std::memcpy(&v6->sin6_addr, address.octets.data(), sizeof v6->sin6_addr);
  } else {
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    std::memcpy(&v4->sin_addr, address.octets.data(), sizeof v4->sin_addr);
  }
  return storage;
}

}  // namespace

std::optional<sockaddr_storage> probe_address(std::string_view address, std::uint16_t port) {
  if (const auto v4 = mapper::parse_ipv4_literal(address)) return socket_address(*v4, port);
  // A bare IPv6 literal gets its brackets here: "addr" + ":443" would never parse.
  if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
    address = address.substr(1, address.size() - 2);
  }
  if (const auto v6 = mapper::parse_ipv6_literal(address)) return socket_address(*v6, port);
  return std::nullopt;
}

std::optional<sockaddr_storage> parse_socket_address(std::string_view text) {
  const std::optional<HostPortParts> parts = split_host_port(text);
  if (!parts || !parts->port) return std::nullopt;
  const std::optional<std::uint64_t> port =
      parse_decimal(*parts->port, {.plus_sign = false, .leading_zeros = true, .max_digits = 5, .max = 65535});
  if (!port) return std::nullopt;
  const auto address =
      parts->bracketed ? mapper::parse_ipv6_literal(parts->host) : mapper::parse_ipv4_literal(parts->host);
  if (!address) return std::nullopt;
  return socket_address(*address, static_cast<std::uint16_t>(*port));
}

UniqueFd open_tcp_connection(const sockaddr_storage& target, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  UniqueFd fd(::socket(target.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return {};
  const socklen_t size = target.ss_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&target), size) == 0) return fd;
  if (errno != EINPROGRESS) return {};
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {};
    pollfd pfd{fd.get(), POLLOUT, 0};
    const int ready = ::poll(&pfd, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return {};
    break;
  }
  int error = 0;
  socklen_t error_size = sizeof(error);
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
  const auto ms = static_cast<std::uint32_t>(std::clamp<std::int64_t>(elapsed, 1, UINT32_MAX));
  return {selection::LatencyState::kMeasured, ms};
}

}  // namespace zorv::engine
