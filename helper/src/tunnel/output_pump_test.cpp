#include "tunnel/output_pump.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

namespace zorv::helper {
namespace {

TEST(PumpTunnelOutput, ReadsToTheEndThroughBadBytesAndLongLines) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string long_line(20000, 'y');
  const std::string input = "first\r\nERROR \xff bad\nafter\n" + long_line + "\nlast without newline";
  ASSERT_EQ(::write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  ::close(fds[1]);
  OutputRing ring;
  pump_tunnel_output(UniqueFd(fds[0]), -1, ring);
  EXPECT_EQ(ring.lines(), (std::vector<std::string>{"first", "ERROR \xEF\xBF\xBD bad", "after", std::string(400, 'y'),
                                                    "last without newline"}));
}

// A program that inherited sing-box's pipe may hold it open for ever: once told to stop, the reader
// takes what the pipe holds and ends without waiting for the end of the stream.
TEST(PumpTunnelOutput, AStopEndsTheReaderWhileThePipeStaysOpen) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  UniqueFd writer(fds[1]);
  UniqueFd stop(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  OutputRing ring;
  std::thread reader([&] { pump_tunnel_output(UniqueFd(fds[0]), stop.get(), ring); });

  const std::string before = "ERROR written before the stop\nhalf a line";
  ASSERT_EQ(::write(writer.get(), before.data(), before.size()), static_cast<ssize_t>(before.size()));
  const std::uint64_t one = 1;
  ASSERT_EQ(::write(stop.get(), &one, sizeof one), static_cast<ssize_t>(sizeof one));
  reader.join();
  EXPECT_EQ(ring.lines(), (std::vector<std::string>{"ERROR written before the stop", "half a line"}));
}

}  // namespace
}  // namespace zorv::helper
