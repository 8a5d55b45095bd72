/*
 * Checks the latency probe against real loopback sockets and the address parser against literals.
 * A Listener supplies a port that is known to be open, and closing it early turns the same port
 * into one that refuses. Tests must check ok() before they use port().
 */
#include "engine/latency_probe.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zorv::engine {
namespace {

using selection::LatencyState;

// A listening socket on a loopback address and a port the kernel picks.
class Listener {
 public:
  // The address is zeroed, so port 0 goes to bind and the kernel picks a free one.
  explicit Listener(int family) {
    fd_ = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_storage addr{};
    socklen_t size = 0;
    if (family == AF_INET) {
      auto* v4 = reinterpret_cast<sockaddr_in*>(&addr);
      v4->sin_family = AF_INET;
      v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      size = sizeof(sockaddr_in);
    } else {
      auto* v6 = reinterpret_cast<sockaddr_in6*>(&addr);
      v6->sin6_family = AF_INET6;
      v6->sin6_addr = in6addr_loopback;
      size = sizeof(sockaddr_in6);
    }
    // The steps run in order and stop at the first failure. getsockname writes the chosen port
    // back into addr, which is why port_ is read after it.
    ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), size) == 0 && ::listen(fd_, 8) == 0 &&
          ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &size) == 0;
    port_ = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&addr)->sin_port
                                    : reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
  }
  ~Listener() { close(); }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    // Resetting the descriptor keeps the destructor from closing the same number again after an
    // early close().
    fd_ = -1;
  }
  bool ok() const { return ok_; }
  std::uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  bool ok_ = false;
  std::uint16_t port_ = 0;
};

TEST(MeasureNodeLatencyTest, LoopbackListenerIsMeasured) {
  Listener listener(AF_INET);
  ASSERT_TRUE(listener.ok());
  // Nothing calls accept: the kernel completes the handshake out of the listen backlog, which is
  // enough for a connect.
  const LatencyResult r = measure_node_latency("127.0.0.1", listener.port());
  EXPECT_EQ(r.state, LatencyState::kMeasured);
  EXPECT_GE(r.latency_ms, 1u);
}

TEST(MeasureNodeLatencyTest, ClosedPortFails) {
  Listener listener(AF_INET);
  ASSERT_TRUE(listener.ok());
  const std::uint16_t port = listener.port();
  // The port was open a moment ago, so after this close the kernel refuses the connect.
  listener.close();
  EXPECT_EQ(measure_node_latency("127.0.0.1", port).state, LatencyState::kFailed);
}

TEST(MeasureNodeLatencyTest, HostNamesAreNeverResolved) {
  Listener listener(AF_INET);
  ASSERT_TRUE(listener.ok());
  // "localhost" would reach the listener if it were resolved.
  for (const char* address : {"localhost", "example.invalid", "", "127.0.0.1:80", "127.1"}) {
    SCOPED_TRACE(address);
    EXPECT_EQ(measure_node_latency(address, listener.port()).state, LatencyState::kFailed);
  }
}

TEST(MeasureNodeLatencyTest, Ipv6ServersAreProbedWithBrackets) {
  Listener listener(AF_INET6);
  if (!listener.ok()) GTEST_SKIP() << "no IPv6 loopback on this machine";
  for (const char* address : {"::1", "[::1]"}) {
    SCOPED_TRACE(address);
    EXPECT_EQ(measure_node_latency(address, listener.port()).state, LatencyState::kMeasured);
  }
}

TEST(ProbeAddressTest, Literals) {
  EXPECT_TRUE(probe_address("10.0.0.1", 443).has_value());
  EXPECT_TRUE(probe_address("2001:db8::1", 443).has_value());
  EXPECT_TRUE(probe_address("[2001:db8::1]", 443).has_value());
  EXPECT_FALSE(probe_address("[10.0.0.1]", 443).has_value());
  // The explicit length of 10 covers eight address characters, the NUL and the "x"; a plain C
  // string would end at the NUL.
  EXPECT_FALSE(probe_address(std::string_view("10.0.0.1\0x", 10), 443).has_value());
  const auto v4 = probe_address("10.0.0.1", 8443);
  ASSERT_TRUE(v4.has_value());
  EXPECT_EQ(ntohs(reinterpret_cast<const sockaddr_in*>(&*v4)->sin_port), 8443);
}

}  // namespace
}  // namespace zorv::engine
