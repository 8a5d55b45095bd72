#include "server/connection.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>

#include "helper_protocol/reply_writer.hpp"
#include "helper_protocol/request_reader.hpp"
#include "tunnel/secret_wipe.hpp"
#include "tunnel/tunnel_start.hpp"
#include "tunnel/tunnel_status.hpp"
#include "tunnel/tunnel_stop.hpp"
#include "unix_socket.hpp"

namespace zorv::helper {
namespace {

using helper_protocol::build_error_reply;
using helper_protocol::HelperCommand;
using helper_protocol::HelperRequest;

// What is wiped of a start, which may carry a server's secrets: the raw request line before the
// start is handled (it may take 15 s and more), the parsed envelope's strings once it has been, and
// inside handle_start the mapped documents and the text written to the file. Copies made on the way
// (by the JSON library while parsing, by the allocator when a buffer grew) are out of reach.
HelperResponse dispatch(HelperContext& context, uid_t caller, HelperRequest& request, WipedBuffer& line) {
  switch (request.command) {
    case HelperCommand::kStatus:
      return handle_status(context);
    case HelperCommand::kStop:
      return handle_stop(context, caller);
    case HelperCommand::kStart: {
      line.wipe();
      HelperResponse reply = handle_start(context, caller, request.start);
      wipe_json_strings(request.start.envelope);
      return reply;
    }
  }
  return build_error_reply(HelperErrorCode::kBadRequest, helper_protocol::kMalformedRequestMessage);
}

HelperResponse answer(HelperContext& context, uid_t caller, LineOutcome outcome, WipedBuffer& line) {
  switch (outcome) {
    case LineOutcome::kUnreadable:
      return build_error_reply(HelperErrorCode::kBadRequest, helper_protocol::kUnreadableRequestMessage);
    case LineOutcome::kTooLarge:
      return build_error_reply(HelperErrorCode::kBadRequest, helper_protocol::kRequestTooLargeMessage);
    case LineOutcome::kLine:
      break;
  }
  auto request = helper_protocol::read_request(line.view());
  if (!request) return build_error_reply(HelperErrorCode::kBadRequest, helper_protocol::kMalformedRequestMessage);
  return dispatch(context, caller, *request, line);
}

void set_receive_timeout(int fd, std::chrono::milliseconds timeout) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(timeout - seconds);
  const timeval receive_timeout{static_cast<time_t>(seconds.count()), static_cast<suseconds_t>(micros.count())};
  (void)::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &receive_timeout, sizeof receive_timeout);
}

}  // namespace

bool send_reply(int fd, std::string_view bytes, std::chrono::steady_clock::time_point deadline) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
    // Only waiting counts against the deadline: a reply that fits the socket buffer always goes.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd writable{fd, POLLOUT, 0};
    if (::poll(&writable, 1, static_cast<int>(left.count())) == 0) return false;
  }
  return true;
}

void serve_connection(HelperContext& context, UniqueFd connection, uid_t caller, std::chrono::milliseconds io_budget) {
  using Clock = std::chrono::steady_clock;
  set_receive_timeout(connection.get(), io_budget);
  const Clock::time_point read_started = Clock::now();
  WipedBuffer line;
  const LineOutcome outcome = read_request_line(connection.get(), line, io_budget);
  const Clock::duration send_budget = io_budget - (Clock::now() - read_started);
  const HelperResponse reply = answer(context, caller, outcome, line);
  line.wipe();
  send_reply(connection.get(), helper_protocol::write_reply_line(reply), Clock::now() + send_budget);
}

void handle_connection(HelperContext& context, UniqueFd connection, std::chrono::milliseconds io_budget) {
  const std::optional<uid_t> caller = peer_user_id(connection.get());
  if (!caller) return;
  serve_connection(context, std::move(connection), *caller, io_budget);
}

}  // namespace zorv::helper
