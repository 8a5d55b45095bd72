#include "testing/fake_helper.hpp"

#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include <asio/buffer.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/local/stream_protocol.hpp>
#include <asio/read_until.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include "helper_protocol/reply_writer.hpp"
#include "helper_protocol/request_reader.hpp"

namespace zorv::testing {
namespace {

using Local = asio::local::stream_protocol;

constexpr std::size_t kMaxLineBytes = 1 << 20;

HelperReply delayed(HelperReply reply, std::chrono::milliseconds delay) {
  reply.delay = delay;
  return reply;
}

}  // namespace

HelperReply HelperReply::of(const helper_protocol::HelperResponse& response) {
  return HelperReply{.line = helper_protocol::write_reply_line(response)};
}

HelperReply HelperReply::trickling(std::size_t bytes, std::chrono::milliseconds gap) {
  return HelperReply{.line = " ", .piece_gap = gap, .repeat = bytes};
}

HelperReply HelperReply::flooding(std::size_t blocks) {
  return HelperReply{.line = std::string(64 << 10, 'x'), .repeat = blocks};
}

struct FakeHelper::State {
  asio::io_context io;
  Local::acceptor acceptor{io};
  std::thread thread;

  mutable std::mutex mutex;  // guards everything below
  HelperScript script;
  helper_protocol::HelperStatus tunnel;
  std::uint64_t rx_bytes = 0;
  std::uint64_t tx_bytes = 0;
  std::optional<std::pair<helper_protocol::HelperErrorCode, std::string>> start_refusal;
  std::deque<std::pair<helper_protocol::HelperErrorCode, std::string>> next_refusals;
  std::chrono::milliseconds start_delay{0};
  std::vector<std::string> lines;
  std::uint64_t reply_bytes_sent = 0;
  std::vector<Local::socket> held;  // io thread only

  asio::awaitable<void> accept_loop();
  asio::awaitable<void> serve(Local::socket socket);
  HelperReply answer(std::string_view line);
  HelperReply simulate(std::string_view line);
};

asio::awaitable<void> FakeHelper::State::accept_loop() {
  for (;;) {
    std::error_code error;
    Local::socket socket = co_await acceptor.async_accept(asio::redirect_error(asio::use_awaitable, error));
    if (error) co_return;
    asio::co_spawn(io, serve(std::move(socket)), asio::detached);
  }
}

asio::awaitable<void> FakeHelper::State::serve(Local::socket socket) {
  std::string buffer;
  std::error_code error;
  const std::size_t size = co_await asio::async_read_until(socket, asio::dynamic_buffer(buffer, kMaxLineBytes), '\n',
                                                           asio::redirect_error(asio::use_awaitable, error));
  // A request cut short by the client closing is answered as received.
  const std::string line = error ? buffer : buffer.substr(0, size);
  const HelperReply reply = answer(line);
  if (reply.hold_open) {
    held.push_back(std::move(socket));
    co_return;
  }
  if (reply.delay > std::chrono::milliseconds::zero()) {
    asio::steady_timer timer{io, reply.delay};
    co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, error));
  }
  if (!reply.line) co_return;
  const std::string_view rest = *reply.line;
  const std::size_t piece = reply.piece_bytes == 0 ? rest.size() : reply.piece_bytes;
  bool is_first_piece = true;
  for (std::size_t round = 0; round < reply.repeat && !error; ++round) {
    for (std::size_t at = 0; at < rest.size() && !error; at += piece) {
      if (!is_first_piece && reply.piece_gap > std::chrono::milliseconds::zero()) {
        asio::steady_timer timer{io, reply.piece_gap};
        co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, error));
        if (error) break;
      }
      is_first_piece = false;
      const std::size_t written = co_await asio::async_write(socket, asio::buffer(rest.substr(at, piece)),
                                                             asio::redirect_error(asio::use_awaitable, error));
      std::scoped_lock lock{mutex};
      reply_bytes_sent += written;
    }
  }
}

HelperReply FakeHelper::State::answer(std::string_view line) {
  HelperScript current;
  {
    std::scoped_lock lock{mutex};
    lines.emplace_back(line);
    current = script;
  }
  return current ? current(line) : simulate(line);
}

HelperReply FakeHelper::State::simulate(std::string_view line) {
  auto request = helper_protocol::read_request(line);
  std::scoped_lock lock{mutex};
  if (!request) {
    return HelperReply::of(helper_protocol::build_error_reply(helper_protocol::HelperErrorCode::kBadRequest,
                                                              helper_protocol::kMalformedRequestMessage));
  }
  switch (request->command) {
    case helper_protocol::HelperCommand::kStatus:
      break;
    case helper_protocol::HelperCommand::kStart:
      if (!next_refusals.empty()) {
        const auto [code, message] = std::move(next_refusals.front());
        next_refusals.pop_front();
        return delayed(HelperReply::of(helper_protocol::build_error_reply(code, message)), start_delay);
      }
      if (start_refusal) {
        return delayed(HelperReply::of(helper_protocol::build_error_reply(start_refusal->first, start_refusal->second)),
                       start_delay);
      }
      tunnel.state = helper_protocol::HelperState::kRunning;
      tunnel.session = request->start.session;
      tunnel.running_since_ms = 1;
      tunnel.error_code.reset();
      tunnel.error.reset();
      tunnel.rx_bytes = rx_bytes;
      tunnel.tx_bytes = tx_bytes;
      tunnel.zorv_bytes = rx_bytes + tx_bytes;
      break;
    case helper_protocol::HelperCommand::kStop:
      if (tunnel.state == helper_protocol::HelperState::kRunning) tunnel.zorv_bytes = rx_bytes + tx_bytes;
      tunnel.state = helper_protocol::HelperState::kIdle;
      tunnel.session.reset();
      tunnel.running_since_ms.reset();
      tunnel.rx_bytes.reset();
      tunnel.tx_bytes.reset();
      break;
  }
  if (tunnel.state == helper_protocol::HelperState::kRunning) {
    tunnel.rx_bytes = rx_bytes;
    tunnel.tx_bytes = tx_bytes;
    tunnel.zorv_bytes = rx_bytes + tx_bytes;
  }
  const bool is_start = request->command == helper_protocol::HelperCommand::kStart;
  return delayed(HelperReply::of(helper_protocol::build_ok_reply(tunnel)),
                 is_start ? start_delay : std::chrono::milliseconds{0});
}

FakeHelper::FakeHelper(std::filesystem::path socket_path)
    : state_(std::make_shared<State>()), socket_path_(std::move(socket_path)) {
  std::filesystem::create_directories(socket_path_.parent_path());
  std::filesystem::remove(socket_path_);
  State& s = *state_;
  const Local::endpoint endpoint{socket_path_.string()};
  s.acceptor.open(endpoint.protocol());
  s.acceptor.bind(endpoint);
  s.acceptor.listen();
  asio::co_spawn(s.io, s.accept_loop(), asio::detached);
  s.thread = std::thread([&s] { s.io.run(); });
}

FakeHelper::~FakeHelper() {
  state_->io.stop();
  state_->thread.join();
  std::error_code ignored;
  std::filesystem::remove(socket_path_, ignored);
}

void FakeHelper::script(HelperScript script) {
  std::scoped_lock lock{state_->mutex};
  state_->script = std::move(script);
}

void FakeHelper::simulate_tunnel() { script(nullptr); }

void FakeHelper::kill_tunnel(std::string message) {
  std::scoped_lock lock{state_->mutex};
  helper_protocol::HelperStatus& tunnel = state_->tunnel;
  if (tunnel.state != helper_protocol::HelperState::kRunning) return;
  tunnel.state = helper_protocol::HelperState::kFailed;
  tunnel.error_code = std::string(code_text(helper_protocol::HelperErrorCode::kTunnelDied));
  tunnel.error = std::move(message);
  tunnel.rx_bytes.reset();
  tunnel.tx_bytes.reset();
}

void FakeHelper::set_traffic(std::uint64_t rx_bytes, std::uint64_t tx_bytes) {
  std::scoped_lock lock{state_->mutex};
  state_->rx_bytes = rx_bytes;
  state_->tx_bytes = tx_bytes;
}

void FakeHelper::set_protocol_version(std::uint32_t version) {
  std::scoped_lock lock{state_->mutex};
  state_->tunnel.protocol_version = version;
}

void FakeHelper::refuse_starts(
    std::optional<std::pair<helper_protocol::HelperErrorCode, std::string>> code_and_message) {
  std::scoped_lock lock{state_->mutex};
  state_->start_refusal = std::move(code_and_message);
}

void FakeHelper::refuse_next_start(helper_protocol::HelperErrorCode code, std::string message) {
  std::scoped_lock lock{state_->mutex};
  state_->next_refusals.emplace_back(code, std::move(message));
}

void FakeHelper::set_start_delay(std::chrono::milliseconds delay) {
  std::scoped_lock lock{state_->mutex};
  state_->start_delay = delay;
}

helper_protocol::HelperStatus FakeHelper::status() const {
  std::scoped_lock lock{state_->mutex};
  return state_->tunnel;
}

std::vector<std::string> FakeHelper::request_lines() const {
  std::scoped_lock lock{state_->mutex};
  return state_->lines;
}

std::uint64_t FakeHelper::reply_bytes_sent() const {
  std::scoped_lock lock{state_->mutex};
  return state_->reply_bytes_sent;
}

}  // namespace zorv::testing
