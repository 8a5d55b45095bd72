#include "commands/latency_command.hpp"

#include <exception>
#include <string>

#include "engine/ranking/latency_probe.hpp"
#include "engine/run_time.hpp"

namespace zorv::commands {
namespace {

// Blocking: parses the joined text (so "2001:db8::1:443" is refused, as the page must bracket
// IPv6) and connects; the socket is closed before the task returns.
bool connect_once(const std::string& address) {
  const std::optional<sockaddr_storage> target = engine::parse_socket_address(address);
  return target && engine::open_tcp_connection(*target, kPageProbeTimeout).get() >= 0;
}

}  // namespace

std::uint32_t probe_latency_ms(std::chrono::nanoseconds elapsed) {
  if (elapsed.count() < 0) elapsed = std::chrono::nanoseconds{0};
  std::uint64_t ms = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  if (ms == 0) ms = 1;
  return static_cast<std::uint32_t>(ms);
}

asio::awaitable<Answer> run_probe_latency(CommandContext& context, const CommandArgs& args) {
  ArgResult<std::string> host = args.text("host");
  if (!host) co_return host.error();
  ArgResult<std::uint16_t> port = args.port("port");
  if (!port) co_return port.error();

  std::string address = *host + ":" + std::to_string(*port);
  // The span includes the wait for a pool thread: an upper bound of the handshake.
  const auto start = std::chrono::steady_clock::now();
  bool connected = false;
  try {
    auto work = [address = std::move(address)] { return connect_once(address); };
    connected = co_await engine::run_blocking(context.engine->run_time().blocking_pool(), std::move(work));
  } catch (const std::exception&) {
    connected = false;
  }
  if (!connected) co_return answer_null();
  co_return answer_value(nlohmann::json(probe_latency_ms(std::chrono::steady_clock::now() - start)));
}

}  // namespace zorv::commands
