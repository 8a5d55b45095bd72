/*
 * Checks the latency probe against real loopback sockets and the address parsers against literal
 * text. The probe cases open a listener, read its port and hand it to measure_node_latency, so
 * their results rest on the local TCP stack. The parser cases open no socket: they check whether
 * an address comes back and, for some, its port and family.
 */
#include "engine/ranking/latency_probe.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "testing/tcp_listener.hpp"

namespace zorv::engine {
namespace {

using selection::LatencyState;

using Listener = testing::TcpListener;

TEST(MeasureNodeLatencyTest, LoopbackListenerIsMeasured) {
  Listener listener(AF_INET);
  ASSERT_TRUE(listener.ok());
  const LatencyResult r = measure_node_latency("127.0.0.1", listener.port());
  EXPECT_EQ(r.state, LatencyState::kMeasured);
  EXPECT_GE(r.latency_ms, 1u);
}

TEST(MeasureNodeLatencyTest, ClosedPortFails) {
  Listener listener(AF_INET);
  ASSERT_TRUE(listener.ok());
  const std::uint16_t port = listener.port();
  // The port was read while the listener still held it, so the connect below meets a port that was
  // just given up and is refused.
  listener.close();
  EXPECT_EQ(measure_node_latency("127.0.0.1", port).state, LatencyState::kFailed);
}

TEST(MeasureNodeLatencyTest, HostNamesAreNeverResolved) {
  // The listener is open, so a failure here comes from the address text and not from a closed
  // port. "127.1" is a short form that inet_aton reads as 127.0.0.1.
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
  EXPECT_FALSE(probe_address(std::string_view("10.0.0.1\0x", 10), 443).has_value());
  const auto v4 = probe_address("10.0.0.1", 8443);
  ASSERT_TRUE(v4.has_value());
  EXPECT_EQ(ntohs(reinterpret_cast<const sockaddr_in*>(&*v4)->sin_port), 8443);
}

TEST(ParseSocketAddressTest, OnlyIpLiteralsWithAPort) {
  struct Case {
    std::string_view text;
    bool parses;
  };
  // 65535 is the largest 16-bit port; 65536 would wrap to 0 if cut to that width.
  const Case kCases[] = {
      {"192.0.2.1:443", true},
      {"[2001:db8::1]:443", true},
      {"[::1]:0", true},
      {"192.0.2.1:65535", true},
      {"2001:db8::1:443", false},
      {"localhost:443", false},
      {"192.0.2.1", false},
      {"192.0.2.1:", false},
      {"192.0.2.1:65536", false},
      {"192.0.2.1:+443", false},
      {"192.0.2.1:-1", false},
      {" 192.0.2.1:443", false},
      {"[192.0.2.1]:443", false},
      {"192.0.02.1:443", false},
      {"[fe80::1%eth0]:443", false},
      {"[2001:db8::1:443", false},
      {"", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_socket_address(c.text).has_value(), c.parses);
  }
  const auto v6 = parse_socket_address("[2001:db8::1]:8443");
  ASSERT_TRUE(v6.has_value());
  EXPECT_EQ(v6->ss_family, AF_INET6);
  EXPECT_EQ(ntohs(reinterpret_cast<const sockaddr_in6*>(&*v6)->sin6_port), 8443);
}

}  // namespace
}  // namespace zorv::engine
