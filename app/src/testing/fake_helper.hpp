// A stand-in for zorv-vpn-helper on a Unix socket in a temp dir: one request line in, one reply
// line out, per connection. By default it simulates a tunnel ("start" runs one with the
// request's session, "stop" ends it, kill_tunnel makes it die); a script replaces that for
// tests of odd replies. Every request line is recorded byte for byte.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "helper_protocol/records.hpp"

namespace zorv::testing {

// What the fake daemon does with one request line.
struct HelperReply {
  std::optional<std::string> line;  // written as is (end it with "\n"); none closes without a reply
  std::chrono::milliseconds delay{0};
  bool hold_open = false;  // never answers; the connection stays open until the fake stops
  // The line in pieces of this many bytes with piece_gap before each later one (0: all at once).
  std::size_t piece_bytes = 0;
  std::chrono::milliseconds piece_gap{0};
  // The line written this many times over, never built whole; the writes end early when the
  // client closes.
  std::size_t repeat = 1;

  static HelperReply of(const helper_protocol::HelperResponse& response);
  // A daemon gone wrong: `bytes` spaces one at a time, `gap` apart, and never a newline.
  static HelperReply trickling(std::size_t bytes, std::chrono::milliseconds gap);
  // A daemon gone wrong: `blocks` blocks of 64 KiB with no newline in them.
  static HelperReply flooding(std::size_t blocks);
};

using HelperScript = std::function<HelperReply(std::string_view request_line)>;

class FakeHelper {
 public:
  // Listens on `socket_path`, making its directory first.
  explicit FakeHelper(std::filesystem::path socket_path);
  ~FakeHelper();  // stops listening and removes the socket file
  FakeHelper(const FakeHelper&) = delete;
  FakeHelper& operator=(const FakeHelper&) = delete;

  const std::filesystem::path& socket_path() const { return socket_path_; }

  void script(HelperScript script);  // replaces the tunnel simulator
  void simulate_tunnel();            // back to the simulator

  // Simulator controls.
  void kill_tunnel(std::string message = "sing-box exited");  // a running tunnel fails with TUNNEL_DIED
  void set_traffic(std::uint64_t rx_bytes, std::uint64_t tx_bytes);
  void set_protocol_version(std::uint32_t version);
  void refuse_starts(std::optional<std::pair<helper_protocol::HelperErrorCode, std::string>> code_and_message);
  // The next start is refused so, ahead of refuse_starts; queued ones are used up in turn.
  void refuse_next_start(helper_protocol::HelperErrorCode code, std::string message);
  // Every start reply (refused or not) comes this much later, as from a slow sing-box.
  void set_start_delay(std::chrono::milliseconds delay);
  helper_protocol::HelperStatus status() const;

  std::vector<std::string> request_lines() const;  // newline included when one was sent
  // The reply bytes the clients' sockets took, over every connection.
  std::uint64_t reply_bytes_sent() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::filesystem::path socket_path_;
};

}  // namespace zorv::testing
