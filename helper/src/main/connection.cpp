#include "main/connection.hpp"

#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>

#include "helper_protocol/reply_writer.hpp"
#include "helper_protocol/request_reader.hpp"
#include "main/tunnel_lifecycle.hpp"
#include "sys/peer_credentials.hpp"

namespace zorv::helper {
namespace {

HelperResponse dispatch(HelperContext& context, uid_t caller, const HelperRequest& request, WipedBuffer& line) {
  switch (request.command) {
    case HelperCommand::kStatus:
      return handle_status(context);
    case HelperCommand::kStop:
      return handle_stop(context, caller);
    case HelperCommand::kStart:
      // The raw line is not needed once parsed and may hold a server's secrets for 15 s or more.
      line.wipe();
      return handle_start(context, caller, request.start);
  }
  return build_error_reply(kBadRequest, kMalformedRequestMessage);
}

HelperResponse answer(HelperContext& context, uid_t caller, int fd, std::chrono::milliseconds read_timeout) {
  WipedBuffer line;
  switch (read_request_line(fd, line, read_timeout)) {
    case LineOutcome::kUnreadable:
      return build_error_reply(kBadRequest, kUnreadableRequestMessage);
    case LineOutcome::kTooLarge:
      return build_error_reply(kBadRequest, kRequestTooLargeMessage);
    case LineOutcome::kLine:
      break;
  }
  auto request = read_request(line.view());
  if (!request) return build_error_reply(kBadRequest, kMalformedRequestMessage);
  return dispatch(context, caller, *request, line);
}

}  // namespace

void send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void handle_connection(HelperContext& context, UniqueFd connection, std::chrono::milliseconds read_timeout) {
  const std::optional<uid_t> caller = peer_user_id(connection.get());
  if (!caller) return;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(read_timeout);
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(read_timeout - seconds);
  const timeval receive_timeout{static_cast<time_t>(seconds.count()), static_cast<suseconds_t>(micros.count())};
  (void)::setsockopt(connection.get(), SOL_SOCKET, SO_RCVTIMEO, &receive_timeout, sizeof receive_timeout);
  // The request bytes are wiped inside answer(), before the reply exists.
  const HelperResponse reply = answer(context, *caller, connection.get(), read_timeout);
  send_all(connection.get(), write_reply_line(reply));
}

}  // namespace zorv::helper
