#include "engine/helper_client.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>

#include <cerrno>
#include <string>
#include <utility>

#include "engine/run_time.hpp"
#include "fd_io.hpp"
#include "helper_protocol/reply_reader.hpp"
#include "helper_protocol/request_writer.hpp"
#include "text.hpp"
#include "unix_socket.hpp"
#include "wiped_buffer.hpp"

namespace zorv::engine {
namespace {

constexpr std::size_t kReceiveBytes = 8192;

Error unavailable(std::string message) { return Error{HelperCallCode::kHelperUnavailable, std::move(message)}; }
Error unavailable_os(int error_number) { return unavailable(os_error_text(error_number)); }

void set_timeout(int fd, int option, std::chrono::milliseconds timeout) {
  timeval value{};
  value.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  value.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  (void)::setsockopt(fd, SOL_SOCKET, option, &value, sizeof value);
}

// MSG_NOSIGNAL: a daemon that closed early gives EPIPE here instead of ending the program.
Status send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return unavailable_os(errno);
    if (n == 0) return unavailable(std::string(kWriteZeroMessage));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// Up to and including the first "\n", or everything until the daemon closed. `timeout` bounds the
// whole reply, not each receive: a daemon that trickles a byte at a time would otherwise hold the
// caller for as long as it pleased. Running out gives the text a receive time-out gives (EAGAIN).
Result<std::string> receive_line(int fd, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string line;
  char piece[kReceiveBytes];
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return unavailable_os(EAGAIN);
    pollfd readable{fd, POLLIN, 0};
    const int polled = ::poll(&readable, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled < 0) return unavailable_os(errno);
    if (polled == 0) return unavailable_os(EAGAIN);
    const ssize_t n = ::recv(fd, piece, sizeof piece, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) return unavailable_os(errno);
    if (n == 0) return line;
    std::string_view received{piece, static_cast<std::size_t>(n)};
    const auto newline = received.find('\n');
    if (newline != std::string_view::npos) received = received.substr(0, newline + 1);
    if (received.size() > kMaxReplyLineBytes - line.size()) return unavailable(std::string(kReplyTooLongMessage));
    line.append(received);
    if (newline != std::string_view::npos) return line;
  }
}

}  // namespace

Result<UniqueFd> connect_helper_socket(const std::filesystem::path& socket_path, HelperSocketTimeouts timeouts) {
  UniqueFd fd{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  if (!fd.valid()) return unavailable_os(errno);
  const std::optional<sockaddr_un> address = unix_address(socket_path);
  if (!address) return unavailable_os(ENAMETOOLONG);
  // Set before the connect: a daemon whose listen queue is full (stopped, wedged or flooded) keeps
  // a blocking connect waiting, and on Linux the send time-out bounds that wait (EAGAIN).
  set_timeout(fd.get(), SO_RCVTIMEO, timeouts.receive);
  set_timeout(fd.get(), SO_SNDTIMEO, timeouts.send);
  int connected = 0;
  do {
    connected = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
  } while (connected != 0 && errno == EINTR);
  if (connected != 0) return unavailable_os(errno);
  return fd;
}

HelperClient::HelperClient(std::filesystem::path socket_path, HelperSocketTimeouts timeouts, uid_t daemon_user)
    : socket_path_(std::move(socket_path)), timeouts_(timeouts), daemon_user_(daemon_user) {}

HelperCallResult HelperClient::send_helper_request(const helper_protocol::HelperRequest& request) const {
  Result<UniqueFd> socket = connect_helper_socket(socket_path_, timeouts_);
  if (!socket) return socket.error();
  if (request.command == helper_protocol::HelperCommand::kStart && peer_user_id(socket->get()) != daemon_user_) {
    return unavailable(std::string(kNotRootMessage));
  }
  {
    // A start carries the opened configuration: the line lives only in this buffer, wiped when
    // it goes, whether or not the send succeeded.
    WipedBuffer line;
    if (Status written = helper_protocol::write_request_line(request, line); !written) {
      return unavailable(std::move(written).error().detail);
    }
    if (Status sent = send_all(socket->get(), line.view()); !sent) return sent.error();
  }
  Result<std::string> reply = receive_line(socket->get(), timeouts_.receive);
  socket->reset();
  if (!reply) return reply.error();
  if (!text::is_valid_utf8(*reply)) return unavailable(std::string(kReplyNotUtf8Message));
  std::optional<helper_protocol::HelperResponse> response = helper_protocol::read_reply(*reply);
  if (!response) return unavailable(std::string(kMalformedReplyMessage));
  return std::move(*response);
}

asio::awaitable<HelperCallResult> HelperClient::call_helper(asio::thread_pool& pool,
                                                            helper_protocol::HelperRequest request) const {
  // Named rather than a temporary inside the co_await, for GCC 12 (see run_blocking).
  auto exchange = [client = *this, request = std::move(request)] { return client.send_helper_request(request); };
  try {
    co_return co_await run_blocking(pool, std::move(exchange));
  } catch (...) {
    co_return unavailable(std::string(kCallPanickedMessage));
  }
}

}  // namespace zorv::engine
