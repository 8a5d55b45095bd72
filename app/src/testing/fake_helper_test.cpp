/*
 * Exercises FakeHelper over a real Unix socket, the way a client would, and compares both the
 * replies and the recorded request lines. Each exchange goes through send_line, which opens a new
 * connection, writes one line and collects bytes until the fake closes. The first test walks the
 * simulator through idle, running, failed and back to idle, so its steps depend on their order;
 * the second swaps the simulator for a script.
 */
#include "testing/fake_helper.hpp"

#include <gtest/gtest.h>

#include <string>

#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/local/stream_protocol.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

#include "helper_protocol/request_writer.hpp"
#include "testing/temp_root.hpp"

namespace zorv::testing {
namespace {

// One request and everything the fake writes back before it closes.
std::string send_line(const std::filesystem::path& socket, const std::string& line) {
  // A plain blocking exchange on the calling thread: the context is never run, as no asynchronous
  // operation is started on it.
  asio::io_context io;
  asio::local::stream_protocol::socket client{io};
  client.connect(asio::local::stream_protocol::endpoint{socket.string()});
  asio::write(client, asio::buffer(line));
  std::string reply;
  // The read has no length to stop at, so it ends with an error, normally end of file. Passing an
  // error_code keeps that from being thrown, and the bytes read before it stay in the reply.
  std::error_code until_closed;
  asio::read(client, asio::dynamic_buffer(reply), until_closed);
  return reply;
}

std::string request_line(const helper_protocol::HelperRequest& request) {
  // The result is copied into a string because the buffer ends with this function. A failed write
  // is reported by EXPECT_TRUE but does not stop the caller.
  WipedBuffer line;
  EXPECT_TRUE(helper_protocol::write_request_line(request, line));
  return std::string(line.view());
}

TEST(FakeHelper, SimulatesATunnelAndRecordsEveryLine) {
  TempRoot root;
  FakeHelper fake{root / "run/zorv-vpn/helper.sock"};
  fake.set_traffic(100, 50);
  const std::string start =
      request_line(helper_protocol::HelperRequest::start_with({{"transport", "XRAY"}}, "s-1", {}));

  EXPECT_NE(
      send_line(fake.socket_path(), request_line(helper_protocol::HelperRequest::status())).find(R"("state":"idle")"),
      std::string::npos);
  const std::string started = send_line(fake.socket_path(), start);
  EXPECT_NE(started.find(R"("state":"running","session":"s-1")"), std::string::npos) << started;
  EXPECT_EQ(fake.status().rx_bytes, 100u);

  fake.kill_tunnel("gone");
  const std::string died = send_line(fake.socket_path(), request_line(helper_protocol::HelperRequest::status()));
  EXPECT_NE(died.find(R"("state":"failed")"), std::string::npos);
  EXPECT_NE(died.find(R"("errorCode":"TUNNEL_DIED","error":"gone")"), std::string::npos) << died;

  const std::string stopped = send_line(fake.socket_path(), request_line(helper_protocol::HelperRequest::stop()));
  EXPECT_NE(stopped.find(R"("state":"idle")"), std::string::npos);
  // 150 is the 100 received plus the 50 sent bytes set at the top, read here after the stop.
  EXPECT_EQ(fake.status().zorv_bytes, 150u);

  const auto lines = fake.request_lines();
  // The four lines are status, start, status and stop. The direct fake.status() calls do not pass
  // through the socket and leave no line, so the start is at index 1 and the stop at index 3.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], start);
  EXPECT_EQ(lines[3], "{\"cmd\":\"stop\"}\n");
}

TEST(FakeHelper, ScriptedRepliesAndClosing) {
  TempRoot root;
  FakeHelper fake{root / "helper.sock"};
  fake.script([](std::string_view line) {
    // A default HelperReply has no line, which closes the connection with nothing written;
    // send_line then returns an empty string.
    if (line.starts_with("close")) return HelperReply{};
    HelperReply reply;
    reply.line = std::string("{\"ok\":true}");  // no newline: the client reads until the close
    return reply;
  });

  EXPECT_EQ(send_line(fake.socket_path(), "anything\n"), "{\"ok\":true}");
  EXPECT_EQ(send_line(fake.socket_path(), "close\n"), "");
  EXPECT_EQ(fake.request_lines(), (std::vector<std::string>{"anything\n", "close\n"}));
}

}  // namespace
}  // namespace zorv::testing
