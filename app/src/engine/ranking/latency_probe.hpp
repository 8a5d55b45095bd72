// The TCP latency probe of one server: connect, time it, close; nothing is sent.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <netinet/in.h>
#include <sys/socket.h>

#include "select/candidate.hpp"
#include "unique_fd.hpp"

namespace zorv::engine {

inline constexpr std::uint16_t kProbePort = 443;
inline constexpr std::chrono::milliseconds kProbeTimeout{1500};

struct LatencyResult {
  selection::LatencyState state = selection::LatencyState::kFailed;
  std::uint32_t latency_ms = 0;

  friend bool operator==(const LatencyResult&, const LatencyResult&) = default;
};

// The socket address of an IP literal: dotted IPv4, or IPv6 bare or in brackets. Never resolves
// a name: anything else gives none.
std::optional<sockaddr_storage> probe_address(std::string_view address, std::uint16_t port);

// "192.0.2.1:443" or "[2001:db8::1]:443": an IP literal with a decimal port, nothing else (a name,
// a bare IPv6 address, a scope) gives none. Never resolves a name.
std::optional<sockaddr_storage> parse_socket_address(std::string_view text);

// Blocking: a non-blocking connect waited for at most `timeout`. The connected socket, or an empty
// one when the connect was refused, failed or timed out.
UniqueFd open_tcp_connection(const sockaddr_storage& target, std::chrono::milliseconds timeout);

// Blocking; run it on the blocking pool. Measured with the elapsed whole milliseconds (at least
// 1), or failed when the address is no IP literal, the connect fails or the time-out passes.
LatencyResult measure_node_latency(std::string_view address, std::uint16_t port = kProbePort,
                                   std::chrono::milliseconds timeout = kProbeTimeout);

}  // namespace zorv::engine
