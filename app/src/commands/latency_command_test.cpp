/*
 * Probes real loopback listeners through the command, then checks the millisecond function by
 * itself. A connection gives a number; whatever keeps one from being made gives null in a
 * successful answer, not a rejection.
 */
#include "commands/latency_command.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include "commands/testing/command_test_bed.hpp"
#include "testing/tcp_listener.hpp"

namespace zorv::commands {
namespace {

using testing::answer_json;
using testing::CommandTestBed;
using zorv::testing::TcpListener;

std::string probe_args(std::string_view host, std::uint16_t port) {
  return nlohmann::json{{"host", host}, {"port", port}}.dump();
}

TEST(ProbeLatencyCommand, AnOpenPortAnswersWholeMilliseconds) {
  TcpListener v4{AF_INET};
  ASSERT_TRUE(v4.ok());
  CommandTestBed bed;
  bed.start();
  const startup::CommandAnswer answer = bed.invoke("probe_latency", probe_args("127.0.0.1", v4.port()));
  ASSERT_TRUE(answer.ok);
  const nlohmann::json ms = answer_json(answer);
  ASSERT_TRUE(ms.is_number_unsigned()) << answer.json;
  EXPECT_GE(ms.get<std::uint64_t>(), 1u);

  TcpListener v6{AF_INET6};
  // Skipping ends the test here, after the IPv4 part has already been checked.
  if (!v6.ok()) GTEST_SKIP() << "no IPv6 loopback on this machine";
  EXPECT_TRUE(answer_json(bed.invoke("probe_latency", probe_args("[::1]", v6.port()))).is_number_unsigned());
  // Unbracketed, the joined text is no address with a port.
  EXPECT_EQ(bed.invoke("probe_latency", probe_args("::1", v6.port())).json, "null");
}

// A refused port, a name (never looked up, though "localhost" would reach the listener), port 0.
TEST(ProbeLatencyCommand, EveryFailureAnswersNull) {
  TcpListener listener{AF_INET};
  ASSERT_TRUE(listener.ok());
  TcpListener closed{AF_INET};
  ASSERT_TRUE(closed.ok());
  // The port is noted while the listener still holds it; after close() nothing accepts there, so a
  // connection is refused.
  const std::uint16_t refused_port = closed.port();
  closed.close();
  CommandTestBed bed;
  bed.start();
  struct Case {
    std::string_view host;
    std::uint16_t port;
  };
  for (const Case& c : {Case{"127.0.0.1", refused_port}, Case{"localhost", listener.port()}, Case{"127.0.0.1", 0},
                        Case{"", listener.port()}, Case{"127.0.0.1:1", listener.port()}}) {
    SCOPED_TRACE(std::string(c.host) + " " + std::to_string(c.port));
    const startup::CommandAnswer answer = bed.invoke("probe_latency", probe_args(c.host, c.port));
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.json, "null");
  }
}

// Fractions are cut, not rounded: 1'999'999 ns is still 1 ms, and 3007.5 ms gives 3007. 999'999 ns
// cuts to 0, which is raised to 1, as is a negative span once it has been set to 0.
TEST(ProbeLatencyCommand, MillisecondsAreWholeAndNeverZero) {
  using std::chrono::nanoseconds;
  EXPECT_EQ(probe_latency_ms(nanoseconds{0}), 1u);
  EXPECT_EQ(probe_latency_ms(nanoseconds{-5}), 1u);
  EXPECT_EQ(probe_latency_ms(nanoseconds{999'999}), 1u);
  EXPECT_EQ(probe_latency_ms(nanoseconds{1'999'999}), 1u);
  EXPECT_EQ(probe_latency_ms(nanoseconds{2'000'000}), 2u);
  EXPECT_EQ(probe_latency_ms(std::chrono::seconds{3} + nanoseconds{7'500'000}), 3007u);
}

}  // namespace
}  // namespace zorv::commands
