#include "server/request_line.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

#include "helper_protocol/records.hpp"
#include "process.hpp"

namespace zorv::helper {
namespace {

using namespace std::chrono_literals;

struct SocketPair {
  SocketPair() {
    int fds[2];
    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
    daemon_end.reset(fds[0]);
    client_end.reset(fds[1]);
  }
  // Writes from a thread, so that more than a socket buffer can be offered.
  std::thread send_async(std::string bytes, bool close_after) {
    return std::thread([this, bytes = std::move(bytes), close_after] {
      std::string_view rest = bytes;
      while (!rest.empty()) {
        const ssize_t n = ::send(client_end.get(), rest.data(), rest.size(), MSG_NOSIGNAL);
        if (n <= 0) break;
        rest.remove_prefix(static_cast<std::size_t>(n));
      }
      if (close_after) ::shutdown(client_end.get(), SHUT_WR);
    });
  }
  UniqueFd daemon_end, client_end;
};

TEST(ReadRequestLine, FramingAndSizeLimit) {
  struct Case {
    const char* name;
    std::string bytes;
    bool close_after;
    LineOutcome want;
    std::size_t want_size;
  };
  const std::string exact = std::string(helper_protocol::kMaxRequestBytes - 1, ' ') + "\n";
  const std::string one_over = std::string(helper_protocol::kMaxRequestBytes, ' ') + "\n";
  const Case cases[] = {
      {"line of exactly the limit, newline included", exact, false, LineOutcome::kLine,
       helper_protocol::kMaxRequestBytes},
      {"newline as byte 262145", one_over, false, LineOutcome::kTooLarge, 0},
      {"no newline within the limit, stream still open", std::string(helper_protocol::kMaxRequestBytes + 100, 'x'),
       false, LineOutcome::kTooLarge, 0},
      {"end of stream without newline", "{\"cmd\":\"status\"}", true, LineOutcome::kLine, 16},
      {"bytes after the newline are dropped", "{\"cmd\":\"stop\"}\nmore", false, LineOutcome::kLine, 15},
      {"nothing, then end of stream", "", true, LineOutcome::kLine, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SocketPair pair;
    std::thread writer = pair.send_async(c.bytes, c.close_after);
    WipedBuffer line;
    EXPECT_EQ(read_request_line(pair.daemon_end.get(), line, 2s), c.want);
    if (c.want == LineOutcome::kLine) {
      EXPECT_EQ(line.size(), c.want_size);
    }
    pair.daemon_end.reset();  // lets a blocked writer finish
    writer.join();
  }
}

TEST(ReadRequestLine, TheTimeOutBoundsTheWholeLine) {
  SocketPair silent;
  WipedBuffer nothing;
  EXPECT_EQ(read_request_line(silent.daemon_end.get(), nothing, 200ms), LineOutcome::kUnreadable);

  // A byte every 50 ms would satisfy any per-read time-out for ever.
  SocketPair trickle;
  std::thread writer([&] {
    for (int i = 0; i < 60; ++i) {
      if (::send(trickle.client_end.get(), "x", 1, MSG_NOSIGNAL) != 1) return;
      std::this_thread::sleep_for(50ms);  // the trickle's pace is the point: each read gets a byte in time
    }
  });
  WipedBuffer partial;
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(read_request_line(trickle.daemon_end.get(), partial, 300ms), LineOutcome::kUnreadable);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 1500ms);
  trickle.daemon_end.reset();  // the writer's next send fails and it stops
  writer.join();
}

TEST(WipedBuffer, KeepsBytesAcrossGrowth) {
  WipedBuffer buffer;
  std::string expected;
  for (int i = 0; i < 1000; ++i) {
    const std::string piece = std::to_string(i) + ",";
    buffer.append(piece);
    expected += piece;
  }
  EXPECT_EQ(buffer.view(), expected);
}

}  // namespace
}  // namespace zorv::helper
