/*
 * Runs HelperClient against real Unix sockets in a temporary directory and checks the bytes it
 * sends, the replies it accepts and the message of each failure. FakeHelper plays a scripted
 * daemon; a bare listener from listen_at stands in where the peer must not read, not accept or
 * close at once. A start request passes the check of the peer's user only if the client was given
 * the test's own user, so tests that need one delivered pass geteuid(). Status and stop skip that
 * check and work with the default. The last two tests go through the engine's call_helper instead
 * of the client itself.
 */
#include "engine/helper_client.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/testing/engine_test_bed.hpp"
#include "fd_io.hpp"
#include "testing/fake_helper.hpp"
#include "testing/temp_root.hpp"
#include "unix_socket.hpp"

namespace zorv::engine {
namespace {

using helper_protocol::HelperRequest;
using helper_protocol::HelperResponse;
using helper_protocol::HelperState;
using zorv::testing::FakeHelper;
using zorv::testing::HelperReply;

// Receive first, then send. At 300 ms each the time-out tests end quickly instead of after the
// default 40 s and 5 s.
constexpr HelperSocketTimeouts kShortTimeouts{std::chrono::milliseconds{300}, std::chrono::milliseconds{300}};

// A listening socket that the test serves by hand (or not at all).
UniqueFd listen_at(const std::filesystem::path& path, int backlog = 4) {
  UniqueFd fd{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  // Zeroed, and strncpy gets one byte less than the array, so the path always ends in a null byte.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
  // returns void.
  EXPECT_EQ(::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(::listen(fd.get(), backlog), 0);
  return fd;
}

// A start request whose session text alone is 8 MiB. That is far more than the socket's buffers
// take, so sending it cannot finish unless the peer reads.
HelperRequest large_start() {
  return HelperRequest::start_with(nlohmann::json::object(), std::string(8 << 20, 'x'), {});
}

// Gives each test its own directory and socket path. root_ must stay declared before socket_path_,
// which is computed from it. Nothing here creates the run directory, so the tests that bind a
// listener themselves create it first.
class HelperClientTest : public ::testing::Test {
 protected:
  zorv::testing::TempRoot root_;
  std::filesystem::path socket_path_ = root_ / "run/helper.sock";
};

TEST_F(HelperClientTest, NoSocketFailsWithTheSystemText) {
  // The connect finds no file and fails with ENOENT, before any request is written, and the
  // system's text for it becomes the detail.
  const auto result = HelperClient{socket_path_}.send_helper_request(HelperRequest::status());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, HelperCallCode::kHelperUnavailable);
  EXPECT_EQ(result.error().code.text(), "HELPER_UNAVAILABLE");
  EXPECT_EQ(result.error().detail, "No such file or directory (os error 2)");
}

TEST_F(HelperClientTest, RequestLinesAreByteExact) {
  FakeHelper helper{socket_path_};
  // The fake daemon runs as the test's user; with the default of root both start requests would be
  // refused.
  const HelperClient client{socket_path_, {}, ::geteuid()};
  // The keys are deliberately out of order: nlohmann::json keeps object keys sorted, so the
  // expected lines have "a" before "b" and "config" before "transport".
  const auto envelope = nlohmann::json::parse(R"({"transport":"x","config":{"b":1,"a":[2]}})");
  ASSERT_TRUE(client.send_helper_request(HelperRequest::status()));
  const auto started = client.send_helper_request(HelperRequest::start_with(envelope, "attempt-1", {}));
  ASSERT_TRUE(started);
  ASSERT_TRUE(client.send_helper_request(
      HelperRequest::start_with(envelope, "attempt-2", {{{"/usr/bin/telegram-desktop", true}, {"/opt/app/", false}}})));
  ASSERT_TRUE(client.send_helper_request(HelperRequest::stop()));

  // Each call opens its own connection and sends one line, so four calls give four lines in call
  // order. A start without split apps still writes an empty "apps" list.
  EXPECT_EQ(helper.request_lines(),
            (std::vector<std::string>{
                "{\"cmd\":\"status\"}\n",
                R"({"cmd":"start","envelope":{"config":{"a":[2],"b":1},"transport":"x"},"session":"attempt-1",)"
                R"("split":{"apps":[]}})"
                "\n",
                R"({"cmd":"start","envelope":{"config":{"a":[2],"b":1},"transport":"x"},"session":"attempt-2",)"
                R"("split":{"apps":[{"path":"/usr/bin/telegram-desktop","telegram":true},)"
                R"({"path":"/opt/app/","telegram":false}]}})"
                "\n",
                "{\"cmd\":\"stop\"}\n",
            }));
  ASSERT_TRUE(started->status);
  EXPECT_EQ(started->status->state, HelperState::kRunning);
  EXPECT_EQ(started->status->session, "attempt-1");
}

TEST_F(HelperClientTest, RepliesAsTheDaemonSendsThem) {
  struct Case {
    const char* name;
    HelperReply reply;
    std::optional<HelperResponse> want;  // absent: the failure below
    std::string_view failure;
  };
  // Only the two versions are set. The reply says "idle", so the comparison also relies on the
  // default state of HelperStatus being idle.
  helper_protocol::HelperStatus old_daemon;
  old_daemon.protocol_version = 1;
  old_daemon.helper_version = "0.1";
  const auto line = [](std::string text) { return HelperReply{.line = std::move(text)}; };
  // The first five are answers, even the refusal with "ok" false. A close without reply reaches
  // the parser as an empty line and is malformed like garbage, while bad UTF-8 is caught before
  // parsing and so has its own message.
  const Case cases[] = {
      {"refusal is an answer",
       line("{\"ok\":false,\"errorCode\":\"TUNNEL_BUSY\",\"error\":\"busy\"}\n"),
       HelperResponse{false, std::nullopt, "TUNNEL_BUSY", "busy"},
       {}},
      {"no newline, then close", line(R"({"ok":true})"), HelperResponse{true, {}, {}, {}}, {}},
      {"bytes after the newline are dropped", line("{\"ok\":true}\ngarbage"), HelperResponse{true, {}, {}, {}}, {}},
      {"in one-byte pieces",
       HelperReply{.line = "{\"ok\":true}\n", .piece_bytes = 1},
       HelperResponse{true, {}, {}, {}},
       {}},
      {"protocol version 1",
       line("{\"ok\":true,\"status\":{\"protocolVersion\":1,\"helperVersion\":\"0.1\",\"state\":\"idle\"}}\n"),
       HelperResponse{true, old_daemon, {}, {}},
       {}},
      {"close without reply", HelperReply{}, std::nullopt, kMalformedReplyMessage},
      {"garbage", line("garbage\n"), std::nullopt, kMalformedReplyMessage},
      {"duplicate key", line("{\"ok\":true,\"ok\":true}\n"), std::nullopt, kMalformedReplyMessage},
      {"state stopping",
       line("{\"ok\":true,\"status\":{\"protocolVersion\":2,\"helperVersion\":\"1\",\"state\":\"stopping\"}}\n"),
       std::nullopt, kMalformedReplyMessage},
      {"not UTF-8", line("{\"ok\":true,\"error\":\"\xff\"}\n"), std::nullopt, kReplyNotUtf8Message},
  };
  // Declared after cases, so it is destroyed first: its script still refers to the last case when
  // the loop ends.
  FakeHelper helper{socket_path_};
  const HelperClient client{socket_path_, kShortTimeouts};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    helper.script([&c](std::string_view) { return c.reply; });
    const auto result = client.send_helper_request(HelperRequest::status());
    if (c.want) {
      ASSERT_TRUE(result) << result.error().detail;
      EXPECT_EQ(*result, *c.want);
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().code, HelperCallCode::kHelperUnavailable);
      EXPECT_EQ(result.error().detail, c.failure);
    }
  }
}

TEST_F(HelperClientTest, SilentDaemonFailsWithTheReceiveTimeout) {
  FakeHelper helper{socket_path_};
  // The connection has to stay open. A close would end the read with an empty line, and the
  // failure would be the malformed reply instead of the time-out.
  helper.script([](std::string_view) { return HelperReply{.line = std::nullopt, .hold_open = true}; });
  const auto result = HelperClient{socket_path_, kShortTimeouts}.send_helper_request(HelperRequest::status());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().detail, os_error_text(EAGAIN));
}

// The receive time-out bounds the whole reply, not each receive: a daemon that sends a byte every
// 50 ms, each far within the time-out, ends the call with the time-out while it still trickles
// (its 400 bytes would take 20 s).
TEST_F(HelperClientTest, ReceiveTimeoutBoundsTheWholeReply) {
  FakeHelper helper{socket_path_};
  // About six bytes arrive within the 300 ms. A limit that started again with each byte would
  // never run out here.
  helper.script([](std::string_view) { return HelperReply::trickling(400, std::chrono::milliseconds{50}); });
  const auto result = HelperClient{socket_path_, kShortTimeouts}.send_helper_request(HelperRequest::status());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, HelperCallCode::kHelperUnavailable);
  EXPECT_EQ(result.error().detail, os_error_text(EAGAIN));
}

// A reply line holds at most kMaxReplyLineBytes, newline included, and the client reads no further:
// a daemon that floods it gets rid of no more than the cap and what the socket's buffers hold.
TEST_F(HelperClientTest, ReplyLineIsCapped) {
  struct Case {
    const char* name;
    HelperReply reply;
    std::string_view want;  // the failure's message, or kAnswered
  };
  constexpr std::string_view kAnswered = "answered";
  // Pads with leading spaces, which JSON allows, so the line has an exact length and is still a
  // valid answer. The answer is 12 bytes with its newline, so at the cap of 4,194,304 bytes
  // 4,194,292 spaces go before it.
  const auto padded_line = [](std::size_t bytes) {
    constexpr std::string_view kAnswer = "{\"ok\":true}\n";
    return HelperReply{.line = std::string(bytes - kAnswer.size(), ' ') + std::string(kAnswer)};
  };
  const Case cases[] = {
      {"exactly the cap", padded_line(kMaxReplyLineBytes), kAnswered},
      {"one byte over", padded_line(kMaxReplyLineBytes + 1), kReplyTooLongMessage},
      {"a flood of 64 MiB without a newline", HelperReply::flooding(1024), kReplyTooLongMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new helper for each case, so that reply_bytes_sent counts this reply alone.
    FakeHelper helper{socket_path_};
    helper.script([&c](std::string_view) { return c.reply; });
    // Uses the default time-outs, because moving megabytes could overrun the 300 ms and fail for
    // the wrong reason.
    const auto result = HelperClient{socket_path_}.send_helper_request(HelperRequest::status());
    EXPECT_EQ(result ? std::string(kAnswered) : result.error().detail, c.want);
    // The limit is 8 MiB against a flood of 64 MiB, so a client that kept reading to the end would
    // be noticed.
    EXPECT_LT(helper.reply_bytes_sent(), 2 * kMaxReplyLineBytes);  // the buffers hold far less than the cap
  }
}

TEST_F(HelperClientTest, DefaultTimeoutsAreSetOnTheSocket) {
  FakeHelper helper{socket_path_};
  // Calls the connect step directly, since send_helper_request keeps its socket to itself and the
  // options could not be read back.
  const auto socket = connect_helper_socket(socket_path_, {});
  ASSERT_TRUE(socket);
  const auto read_timeout = [&](int option) {
    timeval value{};
    socklen_t size = sizeof value;
    EXPECT_EQ(::getsockopt(socket->get(), SOL_SOCKET, option, &value, &size), 0);
    // Joins the two timeval parts that set_timeout split: 40'000 ms was stored as 40 s and 0 µs.
    return std::chrono::seconds{value.tv_sec} + std::chrono::microseconds{value.tv_usec};
  };
  EXPECT_EQ(read_timeout(SO_RCVTIMEO), std::chrono::seconds{40});
  EXPECT_EQ(read_timeout(SO_SNDTIMEO), std::chrono::seconds{5});
}

TEST_F(HelperClientTest, DaemonThatNeverReadsFailsWithTheSendTimeout) {
  std::filesystem::create_directories(socket_path_.parent_path());
  // The kernel completes a connect as soon as the connection is queued, with no accept needed. The
  // call therefore gets past the connect and stalls in the send.
  const UniqueFd listener = listen_at(socket_path_);  // connections wait in the backlog, unread
  // The matching user matters: with another one the call would end at the peer check and never
  // reach the send.
  const auto result = HelperClient{socket_path_, kShortTimeouts, ::geteuid()}.send_helper_request(large_start());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().detail, os_error_text(EAGAIN));
}

// A stopped or wedged daemon (or a local user flooding it) leaves the listen queue full: the
// connect itself waits, and must end within the send time-out as an unavailable daemon rather
// than hold a blocking-pool thread for as long as the queue stays full.
TEST_F(HelperClientTest, FullListenQueueFailsWithinTheSendTimeout) {
  std::filesystem::create_directories(socket_path_.parent_path());
  UniqueFd listener = listen_at(socket_path_, 0);
  const std::optional<sockaddr_un> address = unix_address(socket_path_);
  ASSERT_TRUE(address);
  std::vector<UniqueFd> queued;  // never accepted
  for (;;) {
    // Non-blocking, so a full queue answers EAGAIN at once instead of making this loop wait. That
    // error is the sign that the queue is full.
    UniqueFd waiting{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
    if (::connect(waiting.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
      ASSERT_EQ(errno, EAGAIN) << os_error_text(errno);
      break;
    }
    // Kept open until the test ends, so that the queue stays full while the client tries to
    // connect.
    queued.push_back(std::move(waiting));
    // Even a backlog of 0 lets some connections in, and how many is up to the kernel; the bound
    // keeps the loop from running on.
    ASSERT_LT(queued.size(), 64u) << "the queue never filled";
  }

  // Runs on its own thread so that the test can give up on a connect that does not return.
  auto call = std::async(std::launch::async, [this] {
    return HelperClient{socket_path_, kShortTimeouts, ::geteuid()}.send_helper_request(HelperRequest::status());
  });
  // Only a guard against hanging the suite, far past the limit: closing the listener frees a
  // connect that never gave up.
  const bool ended = call.wait_for(std::chrono::seconds{60}) == std::future_status::ready;
  listener.reset();
  const auto result = call.get();
  // Checked only after the listener is closed and the result fetched: a fatal assertion leaves the
  // test at once, and the future of std::async waits for its thread when destroyed.
  ASSERT_TRUE(ended) << "the connect waited for as long as the queue stayed full";
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, HelperCallCode::kHelperUnavailable);
  EXPECT_EQ(result.error().detail, os_error_text(EAGAIN));
}

TEST_F(HelperClientTest, DaemonThatClosesEarlyIsAnErrorNotASignal) {
  std::filesystem::create_directories(socket_path_.parent_path());
  const UniqueFd listener = listen_at(socket_path_);
  // The accepted descriptor is closed at the end of the lambda without reading a byte, while the
  // client still has most of its 8 MiB to send.
  std::thread closer{[&] { UniqueFd accepted{::accept(listener.get(), nullptr, nullptr)}; }};
  const auto result = HelperClient{socket_path_, {}, ::geteuid()}.send_helper_request(large_start());
  // Joined before the first ASSERT, which may return early; destroying a thread that is still
  // joinable ends the program.
  closer.join();
  ASSERT_FALSE(result);
  const std::string detail = result.error().detail;
  // Which of the two errors comes depends on timing, on whether the close happens before a send or
  // with unread bytes in the queue.
  EXPECT_TRUE(detail == os_error_text(EPIPE) || detail == os_error_text(ECONNRESET)) << detail;
}

// The start request carries the opened configuration: it goes only to a socket whose peer the
// kernel names as the daemon's user. Status and stop reveal nothing and are sent to any peer.
TEST_F(HelperClientTest, StartGoesOnlyToTheDaemonsUser) {
  FakeHelper helper{socket_path_};
  // Any user other than the test's own will do, since the fake daemon is served by the test's
  // user.
  const HelperClient other_user{socket_path_, {}, ::geteuid() + 1};
  const auto envelope = nlohmann::json::parse(R"({"transport":"x","config":{"secret":"s"}})");

  const auto refused = other_user.send_helper_request(HelperRequest::start_with(envelope, "attempt-1", {}));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, HelperCallCode::kHelperUnavailable);
  EXPECT_EQ(refused.error().detail, kNotRootMessage);

  // The same client that was refused above gets through with a status, so the refusal depends on
  // the command and not on the connection.
  ASSERT_TRUE(other_user.send_helper_request(HelperRequest::status()));
  ASSERT_TRUE(HelperClient(socket_path_, {}, ::geteuid())
                  .send_helper_request(HelperRequest::start_with(envelope, "attempt-2", {})));
  std::vector<std::string> lines;  // the refused connection closed without a byte
  for (const std::string& line : helper.request_lines()) {
    if (!line.empty()) lines.push_back(line);
  }
  // Exactly the status and the accepted start remain; "attempt-1" must not have reached the daemon
  // in any form.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "{\"cmd\":\"status\"}\n");
  EXPECT_NE(lines[1].find("attempt-2"), std::string::npos);
  // Ties the check to the real default: outside tests the expected user is root.
  EXPECT_EQ(kDaemonUserId, 0u);
}

TEST(EngineCallHelper, RunsTheExchangeOnTheBlockingPool) {
  testing::EngineTestBed bed;
  bed.helper().set_protocol_version(2);
  auto engine = bed.make_engine();
  const auto result = bed.run(engine->call_helper(HelperRequest::status()));
  ASSERT_TRUE(result) << result.error().detail;
  ASSERT_TRUE(result->status);
  EXPECT_EQ(result->status->state, HelperState::kIdle);

  // An array is valid JSON but not a reply record, so the failure comes from read_reply. It
  // arrives through the awaitable as an error value, not as an exception.
  bed.helper().script([](std::string_view) { return HelperReply{.line = "[]\n"}; });
  const auto malformed = bed.run(engine->call_helper(HelperRequest::stop()));
  ASSERT_FALSE(malformed);
  EXPECT_EQ(malformed.error().detail, kMalformedReplyMessage);
}

TEST(EngineCallHelper, SilentDaemonEndsWithTheEnginesReceiveTimeout) {
  testing::EngineTestBed bed;
  bed.helper().script([](std::string_view) { return HelperReply{.line = std::nullopt, .hold_open = true}; });
  // Set before the engine is built, so its own client waits 300 ms rather than 40 s for the silent
  // daemon.
  bed.set_helper_timeouts(kShortTimeouts);
  auto engine = bed.make_engine();
  const auto result = bed.run(engine->call_helper(HelperRequest::status()));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().detail, os_error_text(EAGAIN));
}

}  // namespace
}  // namespace zorv::engine
