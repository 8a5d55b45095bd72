// The single-instance socket across two processes: a child process hands a line over, the parent
// listens as the first instance would.
#include "startup/link_listener.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "startup/app_socket.hpp"
#include "startup/handoff.hpp"
#include "testing/temp_root.hpp"
#include "testing/unix_socket_queues.hpp"
#include "testing/wait_until.hpp"
#include "unix_socket.hpp"

namespace zorv::startup {
namespace {

using namespace std::chrono_literals;

class EventRecordingSink : public LinkSink {
 public:
  bool hand_over(const std::optional<ImportRequest>& request) override {
    std::scoped_lock lock{mutex_};
    if (window_gone_) return false;
    events_.push_back("raise");
    if (request) events_.push_back("open-link " + serialize_import_request(*request));
    changed_.notify_all();
    return true;
  }
  // As after the window's destroy: every line is refused.
  void close_window() {
    std::scoped_lock lock{mutex_};
    window_gone_ = true;
  }
  std::vector<std::string> wait_for(std::size_t count, std::chrono::milliseconds limit = 5s) {
    std::unique_lock lock{mutex_};
    changed_.wait_for(lock, limit, [&] { return events_.size() >= count; });
    return events_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
  bool window_gone_ = false;
};

// Runs the hand-off in a forked child, as a second start would; its exit status says whether the
// whole line was written.
bool handoff_from_child(const std::filesystem::path& socket_path, const std::string& line) {
  const pid_t child = ::fork();
  if (child == 0) {
    // A second start is a process of its own: it holds none of the listener's descriptors (the
    // listening socket, the stop pipe), which would otherwise outlive the listener's stop.
    ::close_range(3, ~0U, 0);
    ::_exit(try_handoff(socket_path, line) ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The listener has accepted a connection and read every byte sent to it so far, and nothing waits
// in its backlog: it is busy with that peer.
bool listener_took_its_peer(const std::filesystem::path& socket_path) {
  const testing::UnixListenerQueues queues = testing::unix_listener_queues(socket_path);
  return queues.backlog.empty() && !queues.accepted_unread.empty() &&
         std::ranges::all_of(queues.accepted_unread, [](std::uint32_t unread) { return unread == 0; });
}

// A connection in the listener's backlog carries a line: the start that sent it waits behind the
// peer being read.
bool line_waits_in_backlog(const std::filesystem::path& socket_path) {
  const testing::UnixListenerQueues queues = testing::unix_listener_queues(socket_path);
  return std::ranges::any_of(queues.backlog, [](const testing::UnixBacklogEntry& entry) { return entry.sent; });
}

class LinkListenerTest : public ::testing::Test {
 protected:
  void start_listener() {
    Result<UniqueFd> bound = bind_app_socket(socket_path_);
    ASSERT_TRUE(bound) << bound.error().detail;
    Result<std::unique_ptr<LinkListener>> started = LinkListener::start(std::move(bound).value(), socket_path_, sink_);
    ASSERT_TRUE(started) << started.error().detail;
    listener_ = std::move(started).value();
  }
  void TearDown() override { listener_.reset(); }

  testing::TempRoot runtime_dir_;
  std::filesystem::path socket_path_ = resolve_app_socket_path(runtime_dir_.path().string(), [] {
    ADD_FAILURE() << "data dir asked although XDG_RUNTIME_DIR is absolute";
    return std::filesystem::path{"/nonexistent"};
  });
  EventRecordingSink sink_;
  std::unique_ptr<LinkListener> listener_;
};

UniqueFd connect_to(const std::filesystem::path& socket_path) {
  const std::optional<sockaddr_un> address = unix_address(socket_path);
  UniqueFd fd{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) fd.reset();
  return fd;
}

TEST_F(LinkListenerTest, LinkArrivesAsOpenLinkAfterRaise) {
  start_listener();
  struct stat info {};
  ASSERT_EQ(::stat(socket_path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  ASSERT_TRUE(handoff_from_child(socket_path_, handoff_line("  vless://id@host:443?x=1#a b  \n")));
  ASSERT_TRUE(handoff_from_child(socket_path_, handoff_line(std::nullopt)));
  ASSERT_TRUE(handoff_from_child(socket_path_, handoff_line("https://example.com/not-a-file")));
  ASSERT_TRUE(handoff_from_child(socket_path_, handoff_line("ss://a\nb")));

  EXPECT_EQ(sink_.wait_for(6), (std::vector<std::string>{
                                   "raise",
                                   R"(open-link {"text":"vless://id@host:443?x=1#a b","fileName":null})",
                                   "raise",
                                   "raise",
                                   "raise",
                                   R"(open-link {"text":"ss://a b","fileName":null})",
                               }));
}

TEST_F(LinkListenerTest, NoListenerMeansNoHandoffAndStaleFileIsReplaced) {
  EXPECT_FALSE(handoff_from_child(socket_path_, "\n"));  // nothing there at all

  // A socket file left by a killed instance: bound once, never listened on again.
  { ASSERT_TRUE(bind_app_socket(socket_path_)); }
  EXPECT_FALSE(handoff_from_child(socket_path_, "\n"));

  start_listener();
  EXPECT_TRUE(handoff_from_child(socket_path_, "\n"));
  EXPECT_EQ(sink_.wait_for(1), std::vector<std::string>{"raise"});
}

TEST_F(LinkListenerTest, SilentPeerTimesOutAndLaterLinesStillArrive) {
  start_listener();
  const std::optional<sockaddr_un> address = unix_address(socket_path_);
  UniqueFd silent{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  ASSERT_EQ(::connect(silent.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)), 0);

  ASSERT_TRUE(handoff_from_child(socket_path_, handoff_line("tuic://x")));
  EXPECT_EQ(sink_.wait_for(2), (std::vector<std::string>{"raise", R"(open-link {"text":"tuic://x","fileName":null})"}));
}

TEST_F(LinkListenerTest, PeerOfAnotherUserIsDropped) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  start_listener();
  // Let the other user reach the socket at all: only the peer check stands in its way.
  ::chmod(runtime_dir_.path().c_str(), 0711);
  ::chmod(socket_path_.c_str(), 0666);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    ::_exit(try_handoff(socket_path_, handoff_line("ss://other-user")) ? 0 : 1);
  }
  // Its write may succeed or meet the closed connection: either way nothing may reach the window.
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << "could not become the other user";
  ASSERT_TRUE(handoff_from_child(socket_path_, handoff_line("ss://same-user")));
  EXPECT_EQ(sink_.wait_for(2),
            (std::vector<std::string>{"raise", R"(open-link {"text":"ss://same-user","fileName":null})"}));
}

// A peer that writes a byte now and then, never a line feed, would hold the one listener thread as
// long as it likes if each read had its own time-out.
TEST_F(LinkListenerTest, TricklingPeerGetsTwoSecondsInAllAndTheNextStartGetsThrough) {
  start_listener();
  UniqueFd trickler = connect_to(socket_path_);
  ASSERT_TRUE(trickler.valid());
  std::atomic<bool> done = false;
  std::thread writer{[&] {
    // 8 s of trickling unless the listener drops it first (the send then fails).
    for (int i = 0; i < 16 && !done; ++i) {
      if (::send(trickler.get(), "a", 1, MSG_NOSIGNAL) != 1) break;
      std::this_thread::sleep_for(500ms);  // the trickle's pace is the point: no read waits this long
    }
  }};
  // Not an ASSERT: the writer thread must still be joined.
  EXPECT_TRUE(testing::wait_until([&] { return listener_took_its_peer(socket_path_); }, 5s))
      << "the listener never read the trickler";
  auto handed =
      std::async(std::launch::async, [&] { return handoff_from_child(socket_path_, handoff_line("ss://next")); });
  // Within the trickler's 2 s and a margin, well before its 8 s are over.
  EXPECT_EQ(sink_.wait_for(2, 4s),
            (std::vector<std::string>{"raise", R"(open-link {"text":"ss://next","fileName":null})"}));
  EXPECT_TRUE(handed.get());
  done = true;
  writer.join();
}

TEST_F(LinkListenerTest, StopEndsTheThreadAtOnceAndRemovesTheSocket) {
  start_listener();
  // A silent peer is being read when the stop comes: the stop does not wait for its 2 s.
  UniqueFd silent = connect_to(socket_path_);
  ASSERT_TRUE(silent.valid());
  ASSERT_TRUE(testing::wait_until([&] { return listener_took_its_peer(socket_path_); }, 5s))
      << "the listener never took the silent peer";
  const auto stopped = std::async(std::launch::async, [&] { listener_->stop(); });
  EXPECT_EQ(stopped.wait_for(1s), std::future_status::ready);
  stopped.wait();
  EXPECT_FALSE(std::filesystem::exists(socket_path_));
  EXPECT_FALSE(handoff_from_child(socket_path_, "\n"));
  listener_->stop();  // again: nothing more happens

  // A socket bound again at the path by a later instance is not this listener's to remove.
  start_listener();
  std::unique_ptr<LinkListener> first = std::move(listener_);
  Result<UniqueFd> replaced = bind_app_socket(socket_path_);
  ASSERT_TRUE(replaced);
  first->stop();
  EXPECT_TRUE(std::filesystem::exists(socket_path_));
  EXPECT_TRUE(sink_.wait_for(0).empty());
}

// A start's line that the window cannot take any more (it is closing) is refused, whether the
// listener reads it or its socket closes with the line still queued: that start then runs as the
// first instance instead of ending as if it had handed over.
TEST_F(LinkListenerTest, ALineTheClosingWindowCannotTakeIsRefused) {
  start_listener();
  // Held by a peer that never ends its line: the next start waits in the backlog.
  UniqueFd trickler = connect_to(socket_path_);
  ASSERT_TRUE(trickler.valid());
  ASSERT_EQ(::send(trickler.get(), "ss://", 5, MSG_NOSIGNAL), 5);
  ASSERT_TRUE(testing::wait_until([&] { return listener_took_its_peer(socket_path_); }, 5s))
      << "the listener never read the trickler";
  auto queued =
      std::async(std::launch::async, [&] { return handoff_from_child(socket_path_, handoff_line("ss://queued")); });
  ASSERT_TRUE(testing::wait_until([&] { return line_waits_in_backlog(socket_path_); }, 5s))
      << "the start's line never reached the listener's backlog";
  listener_->stop();
  EXPECT_FALSE(queued.get()) << "a line still queued when the listener stopped counted as handed over";
  char answer = 0;
  EXPECT_EQ(::recv(trickler.get(), &answer, 1, 0), 1) << "the line being read got no refusal";
  EXPECT_EQ(answer, kHandoffRefusedByte);

  // A listener whose window is gone reads the line and refuses it.
  start_listener();
  sink_.close_window();
  EXPECT_FALSE(handoff_from_child(socket_path_, handoff_line("ss://late")));
  EXPECT_TRUE(sink_.wait_for(0).empty());
}

// Past the listener's limit a start sends nothing more: bytes it would never read would reach the
// start as a reset, a refusal, although the window has the line.
TEST_F(LinkListenerTest, ALineLongerThanTheLimitIsStillHandedOver) {
  start_listener();
  EXPECT_TRUE(handoff_from_child(socket_path_, handoff_line(std::string(kHandoffLineLimitBytes + 40000, 'a'))));
  EXPECT_EQ(sink_.wait_for(1), std::vector<std::string>{"raise"});
}

// A share link carries credentials: a socket at the path that belongs to someone else gets nothing.
TEST(TryHandoff, WritesNothingToAListenerOfAnotherUser) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
  testing::TempRoot dir;
  ::chmod(dir.path().c_str(), 0777);
  const std::filesystem::path socket_path = dir / "zorv-vpn-app.sock";
  int ready[2];
  int received[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(received), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    Result<UniqueFd> listening = bind_app_socket(socket_path);
    if (!listening) ::_exit(3);
    ::chmod(socket_path.c_str(), 0666);
    (void)::write(ready[1], "r", 1);
    UniqueFd connection{::accept(listening->get(), nullptr, nullptr)};
    std::string bytes;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(connection.get(), buffer, sizeof(buffer))) > 0)
      bytes.append(buffer, static_cast<std::size_t>(n));
    (void)::write(received[1], bytes.data(), bytes.size());
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(received[1]);
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1) << "the other user's listener did not start";
  EXPECT_FALSE(try_handoff(socket_path, handoff_line("ss://secret@host:1")));
  std::string got;
  char buffer[256];
  ssize_t n;
  while ((n = ::read(received[0], buffer, sizeof(buffer))) > 0) got.append(buffer, static_cast<std::size_t>(n));
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(ready[0]);
  ::close(received[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(got, "");
}

TEST(ReadHandoffLine, LimitsAndEncoding) {
  struct Case {
    std::string name, sent;
    std::optional<std::string> want;
  };
  const std::string long_link = "vless://" + std::string(kHandoffLineLimitBytes, 'a');
  const std::string cut_in_character = std::string(kHandoffLineLimitBytes - 1, 'a') + "\xd0\xb6\n";
  const Case cases[] = {
      {"stops at the first line feed", "ss://a\nss://b\n", "ss://a\n"},
      {"end of stream without line feed", "ss://a", "ss://a"},
      {"cut at the byte limit", long_link, long_link.substr(0, kHandoffLineLimitBytes)},
      {"cut inside a character is dropped", cut_in_character, std::nullopt},
      {"not UTF-8", "ss://\xff\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    UniqueFd reader{pair[0]};
    std::thread writer{[fd = UniqueFd{pair[1]}, &c] {
      std::size_t sent = 0;
      while (sent < c.sent.size()) {
        const ssize_t n = ::send(fd.get(), c.sent.data() + sent, c.sent.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;  // the reader stopped at its limit
        sent += static_cast<std::size_t>(n);
      }
    }};
    const std::optional<std::string> got =
        read_handoff_line(reader.get(), std::chrono::steady_clock::now() + kHandoffConnectionTime);
    reader.reset();
    writer.join();
    EXPECT_EQ(got, c.want);
  }
}

TEST(AppSocketPath, RuntimeDirOnlyWhenAbsolute) {
  const auto data_dir = [] { return std::filesystem::path{"/data/zorv-vpn"}; };
  EXPECT_EQ(resolve_app_socket_path("/run/user/1000", data_dir), "/run/user/1000/zorv-vpn-app.sock");
  EXPECT_EQ(resolve_app_socket_path("relative/run", data_dir), "/data/zorv-vpn/zorv-vpn-app.sock");
  EXPECT_EQ(resolve_app_socket_path("", data_dir), "/data/zorv-vpn/zorv-vpn-app.sock");
  EXPECT_EQ(resolve_app_socket_path(std::nullopt, data_dir), "/data/zorv-vpn/zorv-vpn-app.sock");
  EXPECT_FALSE(unix_address("/" + std::string(200, 'a')));
  EXPECT_FALSE(try_handoff("/" + std::string(200, 'a'), "\n"));
}

}  // namespace
}  // namespace zorv::startup
