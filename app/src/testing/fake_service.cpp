/*
 * Serves scripted HTTPS replies from one background thread that runs an io_context. The accept
 * loop numbers each connection and gives it a coroutine, which does the TLS handshake and then
 * handles requests one after another until an error, the request or the reply ends the connection.
 * Every parsed request is recorded before its reply is looked up by method and target. Tests
 * change routes and read records and counters from their own threads, so that shared state sits
 * behind one mutex, which is not held while a script runs or a coroutine waits.
 */
#include "testing/fake_service.hpp"

#include <algorithm>
#include <charconv>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <asio/buffer.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/read_until.hpp>
#include <asio/redirect_error.hpp>
#include <asio/ssl.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include "api/status_text.hpp"
#include "text.hpp"

namespace zorv::testing {
namespace {

using asio::ip::tcp;
using TlsStream = asio::ssl::stream<tcp::socket>;

// Upper limit for the read buffer while a request head is awaited. If no blank line turns up
// within it, the read fails and the connection is closed without a record.
constexpr std::size_t kMaxHeadBytes = 65536;

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// "METHOD target HTTP/1.1" and the header lines; none for anything else.
std::optional<RecordedRequest> parse_head(std::string_view head) {
  RecordedRequest request;
  std::size_t line_end = head.find("\r\n");
  std::string_view line = head.substr(0, line_end);
  // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters from index
  // 4. With no space at all, first_space + 1 wraps to 0 and the second search fails too.
  const std::size_t first_space = line.find(' ');
  const std::size_t second_space = line.find(' ', first_space + 1);
  if (first_space == line.npos || second_space == line.npos) return std::nullopt;
  request.method = std::string(line.substr(0, first_space));
  request.target = std::string(line.substr(first_space + 1, second_space - first_space - 1));
  // Each pass starts just past the previous line break. The empty line that closes the head ends
  // the loop; a line without a colon rejects the whole request.
  while (line_end != head.npos) {
    const std::size_t start = line_end + 2;
    line_end = head.find("\r\n", start);
    line = head.substr(start, line_end == head.npos ? head.npos : line_end - start);
    if (line.empty()) break;
    const std::size_t colon = line.find(':');
    if (colon == line.npos) return std::nullopt;
    // Only the value is trimmed. Names keep their spelling, and repeated headers stay as separate
    // entries in the order sent.
    request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(trim_blanks(line.substr(colon + 1))));
  }
  return request;
}

std::string reply_head(const FakeReply& reply) {
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                     std::string(api::reason_phrase(reply.status).value_or("Status")) + "\r\n";
  for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
  // Chunked framing wins over content_length, so a head made here never carries both from these
  // fields.
  if (reply.chunk_bytes || reply.endless_body) {
    head += "Transfer-Encoding: chunked\r\n";
  } else {
    // With content_length 100 and a 40-byte body, the head announces 100 while 40 bytes follow;
    // serve_one then returns false and the close cuts the body short.
    head += "Content-Length: " + std::to_string(reply.content_length.value_or(reply.body.size())) + "\r\n";
  }
  return head + "\r\n";
}

// "hello" in pieces of 2 becomes chunks of 2, 2 and 1 bytes, then the zero chunk, the trailers and
// a blank line. An empty body gives just the zero chunk. The piece must be above 0 or the loop
// would not advance; serve_one raises it to at least 1.
std::string chunked(std::string_view body, std::size_t piece, const std::vector<Header>& trailers) {
  std::string out;
  for (std::size_t at = 0; at < body.size(); at += piece) {
    std::string_view chunk = body.substr(at, piece);
    char size[32];
    // Chunk sizes are hexadecimal: a 16-byte chunk is announced as 10.
    auto [end, ignored] = std::to_chars(size, size + sizeof size, chunk.size(), 16);
    out.append(size, end).append("\r\n").append(chunk).append("\r\n");
  }
  out += "0\r\n";
  for (const auto& [name, value] : trailers) out += name + ": " + value + "\r\n";
  return out + "\r\n";
}

}  // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (text::equals_ascii_ci(key, name)) return value;
  }
  return std::nullopt;
}

// Shared between the io thread, which accepts and serves, and the threads of the tests. The
// io_context is declared first because the acceptor is built from it and must be destroyed before
// it.
struct FakeService::State {
  asio::io_context io;
  asio::ssl::context tls{asio::ssl::context::tls_server};
  tcp::acceptor acceptor{io};
  std::thread thread;

  mutable std::mutex mutex;  // guards everything below
  std::map<std::pair<std::string, std::string>, ReplyScript> routes;
  std::vector<RecordedRequest> records;
  std::size_t connections = 0;
  std::size_t handshakes = 0;
  bool stall_handshakes = false;
  std::vector<tcp::socket> stalled;  // io thread only

  asio::awaitable<void> accept_loop();
  asio::awaitable<void> serve(tcp::socket socket, std::size_t connection);
  // One request and its reply; false when the connection is to end.
  asio::awaitable<bool> serve_one(TlsStream& stream, std::string& buffer, std::size_t connection);
  FakeReply reply_for(const RecordedRequest& request);
};

asio::awaitable<void> FakeService::State::accept_loop() {
  for (;;) {
    std::error_code error;
    tcp::socket socket = co_await acceptor.async_accept(asio::redirect_error(asio::use_awaitable, error));
    // An accept error ends the loop for good; connections already being served go on.
    if (error) co_return;
    // Without it, the reply waits behind the TLS session tickets for the client's delayed ACK.
    socket.set_option(tcp::no_delay(true), error);
    std::size_t connection = 0;
    bool stall = false;
    {
      // The number and the stall flag are taken under one short lock, released before the next
      // suspension. Stalled connections are counted too, so connection_count can exceed
      // handshake_count.
      std::scoped_lock lock{mutex};
      connection = ++connections;
      stall = stall_handshakes;
    }
    if (stall) {
      // Keeping the socket holds the connection open. Letting it go out of scope would close it,
      // and the client would see a disconnect instead of a stall.
      stalled.push_back(std::move(socket));
      continue;
    }
    // A coroutine per connection lets a delayed reply on one leave the others running.
    asio::co_spawn(io, serve(std::move(socket), connection), asio::detached);
  }
}

asio::awaitable<void> FakeService::State::serve(tcp::socket socket, std::size_t connection) {
  TlsStream stream{std::move(socket), tls};
  std::error_code error;
  co_await stream.async_handshake(asio::ssl::stream_base::server, asio::redirect_error(asio::use_awaitable, error));
  if (error) co_return;
  {
    std::scoped_lock lock{mutex};
    ++handshakes;
  }
  // Lives as long as the connection, because a read may take in bytes beyond the current request;
  // they are the start of the next one.
  std::string buffer;
  while (co_await serve_one(stream, buffer, connection)) {
  }
}

asio::awaitable<bool> FakeService::State::serve_one(TlsStream& stream, std::string& buffer, std::size_t connection) {
  std::error_code error;
  // head_size counts up to and including the blank line, while the buffer may already hold part of
  // the body.
  const std::size_t head_size =
      co_await asio::async_read_until(stream, asio::dynamic_buffer(buffer, kMaxHeadBytes), "\r\n\r\n",
                                      asio::redirect_error(asio::use_awaitable, error));
  if (error) co_return false;
  auto request = parse_head(std::string_view(buffer).substr(0, head_size));
  buffer.erase(0, head_size);
  if (!request) co_return false;
  request->connection = connection;

  // The body is measured by Content-Length alone. It counts as empty when the header is absent or
  // does not start with a number.
  std::size_t body_size = 0;
  if (auto length = request->header("content-length")) {
    std::from_chars(length->data(), length->data() + length->size(), body_size);
  }
  // With a length of 10 and 4 bytes already buffered, exactly 6 more are read.
  if (buffer.size() < body_size) {
    co_await asio::async_read(stream, asio::dynamic_buffer(buffer), asio::transfer_exactly(body_size - buffer.size()),
                              asio::redirect_error(asio::use_awaitable, error));
    if (error) co_return false;
  }
  request->body = buffer.substr(0, body_size);
  buffer.erase(0, body_size);

  // The request is recorded in this call, so it shows up in requests() even when the reply is to
  // close without an answer, and before any delay has passed.
  const FakeReply reply = reply_for(*request);
  if (reply.close_without_reply) co_return false;
  if (reply.delay > std::chrono::milliseconds::zero()) {
    asio::steady_timer timer{io, reply.delay};
    co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, error));
  }
  std::string out = reply.interim_heads + (reply.raw_head.empty() ? reply_head(reply) : reply.raw_head);
  if (reply.endless_body) {
    co_await asio::async_write(stream, asio::buffer(out), asio::redirect_error(asio::use_awaitable, error));
    // The size line is hexadecimal and must agree with the 0x4000 (16384) bytes of data after it.
    const std::string piece = "4000\r\n" + std::string(0x4000, 'e') + "\r\n";
    // Only a failed write ends this loop, as when the client has closed the connection.
    while (!error) {
      co_await asio::async_write(stream, asio::buffer(piece), asio::redirect_error(asio::use_awaitable, error));
    }
    co_return false;
  }
  out += reply.chunk_bytes ? chunked(reply.body, std::max<std::size_t>(*reply.chunk_bytes, 1), reply.trailers)
                           : reply.body;
  co_await asio::async_write(stream, asio::buffer(out), asio::redirect_error(asio::use_awaitable, error));
  if (error || !reply.raw_head.empty()) co_return false;
  if (text::equals_ascii_ci(request->header("connection").value_or(""), "close")) co_return false;
  // A body shorter than announced ends the connection, so the client sees it cut short.
  co_return reply.chunk_bytes || reply.content_length.value_or(0) <= reply.body.size();
}

FakeReply FakeService::State::reply_for(const RecordedRequest& request) {
  // The script is copied under the lock and called after it is released. A script may therefore
  // call on() or requests() on the same service without deadlock. It runs on the io thread, so one
  // that blocks holds up every connection.
  ReplyScript script;
  {
    std::scoped_lock lock{mutex};
    records.push_back(request);
    auto found = routes.find({request.method, request.target});
    if (found != routes.end()) script = found->second;
  }
  if (!script) return FakeReply::with(404);
  return script(request);
}

FakeService::FakeService(const TestPki& pki) : state_(std::make_shared<State>()) {
  State& s = *state_;
  s.tls.use_certificate_chain(asio::buffer(pki.server_certificate_pem()));
  s.tls.use_private_key(asio::buffer(pki.server_key_pem()), asio::ssl::context::pem);
  // Port 0 lets the kernel pick a free port, which is why port_ is read back only after bind.
  const tcp::endpoint loopback{asio::ip::address_v4::loopback(), 0};
  s.acceptor.open(loopback.protocol());
  s.acceptor.set_option(tcp::acceptor::reuse_address(true));
  s.acceptor.bind(loopback);
  s.acceptor.listen();
  port_ = s.acceptor.local_endpoint().port();
  // The accept loop is queued before the thread starts; run() returns at once when it has no work.
  asio::co_spawn(s.io, s.accept_loop(), asio::detached);
  // The thread holds a plain reference to the state, which is valid because the destructor joins
  // it before state_ is released.
  s.thread = std::thread([&s] { s.io.run(); });
}

FakeService::~FakeService() {
  // Stopping drops pending waits, including delayed replies and endless bodies, so the join does
  // not wait for them. A script already running is waited for.
  state_->io.stop();
  state_->thread.join();
}

void FakeService::on(std::string method, std::string target, FakeReply reply) {
  // A fixed reply is stored as a script that hands out a copy on each request.
  on(std::move(method), std::move(target), [reply = std::move(reply)](const RecordedRequest&) { return reply; });
}

void FakeService::on(std::string method, std::string target, ReplyScript script) {
  std::scoped_lock lock{state_->mutex};
  // A second call for the same method and target replaces the earlier script.
  state_->routes[{std::move(method), std::move(target)}] = std::move(script);
}

void FakeService::stall_tls_handshakes(bool stall) {
  std::scoped_lock lock{state_->mutex};
  // Applies to connections accepted from now on. Those already stalled stay stalled after the flag
  // is cleared.
  state_->stall_handshakes = stall;
}

std::vector<RecordedRequest> FakeService::requests() const {
  std::scoped_lock lock{state_->mutex};
  return state_->records;
}

std::size_t FakeService::request_count() const {
  std::scoped_lock lock{state_->mutex};
  return state_->records.size();
}

std::size_t FakeService::connection_count() const {
  std::scoped_lock lock{state_->mutex};
  return state_->connections;
}

std::size_t FakeService::handshake_count() const {
  std::scoped_lock lock{state_->mutex};
  return state_->handshakes;
}

ReplyScript reply_sequence(std::vector<FakeReply> replies) {
  struct Turns {
    std::mutex mutex;
    std::vector<FakeReply> replies;
    std::size_t next = 0;
  };
  // reply_for copies the script for each request, so the position must be shared between the
  // copies; held by value, every request would get the first reply.
  auto turns = std::make_shared<Turns>();
  turns->replies = std::move(replies);
  return [turns](const RecordedRequest&) {
    std::scoped_lock lock{turns->mutex};
    // Two replies are used at indexes 0, 1, 1, 1 and so on. The list needs at least one entry:
    // with none, at() throws on the first request.
    const std::size_t at = std::min(turns->next, turns->replies.size() - 1);
    ++turns->next;
    return turns->replies.at(at);
  };
}

}  // namespace zorv::testing
