// The engine's side of the daemon's socket: one request line and one reply line over a fresh
// connection per call. Every failure to reach or understand the daemon is HELPER_UNAVAILABLE with
// a message the page shows; a reply with "ok" false is an answer, not a failure.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string_view>

#include <asio/awaitable.hpp>
#include <asio/thread_pool.hpp>

#include "helper_protocol/records.hpp"
#include "result.hpp"
#include "unique_fd.hpp"

namespace zorv::engine {

enum class HelperCallCode { kHelperUnavailable };
constexpr std::string_view code_text(HelperCallCode) { return "HELPER_UNAVAILABLE"; }

// The messages of failures that are not the system's own error texts.
inline constexpr std::string_view kWriteZeroMessage = "failed to write whole buffer";
inline constexpr std::string_view kReplyNotUtf8Message = "stream did not contain valid UTF-8";
inline constexpr std::string_view kMalformedReplyMessage = "malformed helper response";
inline constexpr std::string_view kCallPanickedMessage = "helper call panicked";
inline constexpr std::string_view kNotRootMessage = "helper socket is not served by root";
inline constexpr std::string_view kReplyTooLongMessage = "helper response too long";

// The longest reply line, newline included. A real reply is a status record of a few hundred
// bytes; the most it echoes is a request's session text, and the daemon refuses requests over
// 256 KiB, so even that escaped six bytes a character stays below this. A daemon that sends more
// is broken or hostile, and reading on would only grow the program.
inline constexpr std::size_t kMaxReplyLineBytes = std::size_t{4} << 20;

// Who must be at the other end before a start request (the opened configuration) is sent: the
// daemon runs as root, and a socket anyone else serves is not the daemon.
inline constexpr uid_t kDaemonUserId = 0;

// The whole reply waits at most `receive`, each send (the connect too) at most `send`: a silent or
// trickling daemon ties up one blocking-pool thread for 40 s, never a worker.
struct HelperSocketTimeouts {
  std::chrono::milliseconds receive{40'000};
  std::chrono::milliseconds send{5'000};
};

// A failure's code is always HelperCallCode::kHelperUnavailable; its detail is the message.
using HelperCallResult = Result<helper_protocol::HelperResponse>;

// Creates a stream socket, sets both time-outs (a failure to set them is ignored) and connects it
// to `socket_path`: a connect to a full listen queue ends with the send time-out (EAGAIN). The
// error is the system's text for the failed step.
Result<UniqueFd> connect_helper_socket(const std::filesystem::path& socket_path, HelperSocketTimeouts timeouts);

class HelperClient {
 public:
  // daemon_user: kDaemonUserId except in tests, whose fake daemon runs as the test's own user.
  explicit HelperClient(std::filesystem::path socket_path = std::filesystem::path(helper_protocol::kSocketPath),
                        HelperSocketTimeouts timeouts = {}, uid_t daemon_user = kDaemonUserId);

  // The whole exchange, blocking: no retry, no limit beyond the two time-outs and the reply line's
  // cap. A start request is sent only when the kernel names daemon_user as the socket's peer.
  HelperCallResult send_helper_request(const helper_protocol::HelperRequest& request) const;

  // send_helper_request on `pool`; anything thrown there becomes "helper call panicked".
  asio::awaitable<HelperCallResult> call_helper(asio::thread_pool& pool, helper_protocol::HelperRequest request) const;

  const std::filesystem::path& socket_path() const { return socket_path_; }

 private:
  std::filesystem::path socket_path_;
  HelperSocketTimeouts timeouts_;
  uid_t daemon_user_;
};

}  // namespace zorv::engine
