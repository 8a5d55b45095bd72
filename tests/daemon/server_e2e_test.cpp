// The daemon's entry, start-up and socket, from outside.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <thread>

#include "daemon_harness.hpp"

namespace zorv::e2e {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class ServerTest : public DaemonTest {};

mode_t type_and_mode_of(const char* path) {
  struct stat info {};
  ::lstat(path, &info);
  return info.st_mode;
}

int connect_raw() {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, kSocketPath);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Whether the process ignores the signal, from the kernel's record of it.
bool ignores_signal(pid_t pid, int signal_number) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigIgn:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal_number - 1)) & 1;
  }
  return false;
}

TEST_F(ServerTest, ModesAreSetEvenWhenTheDirectoriesAndASocketFileWereLeft) {
  std::filesystem::create_directories("/run/zorv-vpn");
  ::chmod("/run/zorv-vpn", 0700);
  std::ofstream("/run/zorv-vpn/helper.sock") << "left by a crashed run";
  ::chmod("/run/zorv-vpn/helper.sock", 0600);
  std::filesystem::create_directories("/var/lib/zorv-vpn");
  ::chmod("/var/lib/zorv-vpn", 0777);

  start_daemon();
  EXPECT_EQ(type_and_mode_of("/run/zorv-vpn"), S_IFDIR | 0755);
  EXPECT_EQ(type_and_mode_of("/var/lib/zorv-vpn"), S_IFDIR | 0700);
  EXPECT_EQ(type_and_mode_of(kSocketPath), S_IFSOCK | 0666);
  EXPECT_EQ(daemon_log(), std::vector<std::string>{"zorv-vpn-helper: listening on /run/zorv-vpn/helper.sock"});
  EXPECT_EQ(exchange(kStatusLine),
            R"({"ok":true,"status":{"protocolVersion":2,"helperVersion":"0.3.0","state":"idle","session":null,)"
            R"("runningSince":null,"errorCode":null,"error":null,"rxBytes":null,"txBytes":null,"zorvBytes":null},)"
            R"("errorCode":null,"error":null})");
}

TEST_F(ServerTest, SingBoxIsTheOverrideElseTheFileBesideTheProgram) {
  const std::filesystem::path bin = root_ / "bin";
  std::filesystem::create_directories(bin);
  std::filesystem::copy_file(ZORV_HELPER_BINARY, bin / "zorv-vpn-helper");
  std::filesystem::copy_file(ZORV_STAND_IN_BINARY, bin / "sing-box");
  const std::string program = (bin / "zorv-vpn-helper").string();

  start_daemon({"ZORV_SING_BOX=/missing"}, program);
  EXPECT_EQ(wait_daemon_exit(5s), 1);
  EXPECT_EQ(daemon_log(), std::vector<std::string>{"zorv-vpn-helper: sing-box not found at /missing"});

  start_daemon({}, program, false);
  const json started = ask(start_line("beside"));
  EXPECT_EQ(started["ok"], true) << started;
  EXPECT_EQ(stand_in_pids().size(), 1u);
}

TEST(HelperEntry, RootCheckFirstThenTheCommand) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the helper as root and as another user";
  const std::vector<std::string> as_user = {"setpriv", "--reuid", "1000", "--regid", "1000", "--clear-groups"};
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool as_root;
    int want_status;
    const char* want_err;
  };
  const Case cases[] = {
      {"no command, not root", {}, false, 1, "zorv-vpn-helper must run as root\n"},
      {"serve, not root", {"serve"}, false, 1, "zorv-vpn-helper must run as root\n"},
      {"install, not root", {"install", "/tmp"}, false, 1, "zorv-vpn-helper must run as root\n"},
      {"unknown, not root", {"bogus"}, false, 1, "zorv-vpn-helper must run as root\n"},
      {"capitals are another command", {"SERVE"}, true, 2, "unknown command: SERVE\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> argv = c.as_root ? std::vector<std::string>{} : as_user;
    argv.push_back(ZORV_HELPER_BINARY);
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const ProgramRun run = run_program(argv);
    EXPECT_EQ(run.exit_status, c.want_status);
    EXPECT_EQ(run.err, c.want_err);
    EXPECT_EQ(run.out, "");
  }
}

// As another user: opens `count` connections, sends status on each and never reads; writes
// "<served> <closed>" to `report` once the daemon has served or refused them all, then
// holds the connections until `release` closes.
void hold_unread_connections(uid_t user, int count, int report, int release) {
  if (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0) {
    ::_exit(3);
  }
  std::vector<int> held;
  for (int i = 0; i < count; ++i) {
    const int fd = connect_raw();
    if (fd < 0) ::_exit(4);
    (void)!::send(fd, kStatusLine.data(), kStatusLine.size(), MSG_NOSIGNAL);
    held.push_back(fd);
  }
  // Every connection is answered in part or closed within a moment; well before the 10 s budget
  // ends, when the served ones would be dropped too.
  int served = 0;
  int closed = 0;
  (void)wait_until(
      [&] {
        served = closed = 0;
        for (int fd : held) {
          char byte;
          const ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
          if (n > 0) ++served;
          // Closed unread: an end of stream, or a reset since the request was never read.
          if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) ++closed;
        }
        return served + closed >= count;
      },
      8s, 100ms);
  const std::string counts = std::to_string(served) + " " + std::to_string(closed);
  (void)!::write(report, counts.data(), counts.size());
  ::close(report);
  char done;
  (void)!::read(release, &done, 1);
  ::_exit(0);
}

// A user with a long session in every status and 64 connections that never read their replies
// holds 16 threads blocked on sending; root and other users are still answered at once.
TEST_F(ServerTest, NoUserCanHoldTheSlotsOfRootOrOfOthers) {
  constexpr uid_t kUser = 1000;
  start_daemon();
  const std::string long_session(261000, 's');
  ASSERT_EQ(ask(start_line(long_session), kUser)["ok"], true);

  int report[2], release[2];
  ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(release, O_CLOEXEC), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    ::close(report[0]);
    ::close(release[1]);
    hold_unread_connections(kUser, 64, report[1], release[0]);
  }
  ::close(report[1]);
  ::close(release[0]);
  char counts[32] = {};
  ASSERT_GT(::read(report[0], counts, sizeof counts - 1), 0);
  ::close(report[0]);
  EXPECT_STREQ(counts, "16 48") << "served, closed at once";

  for (const std::optional<uid_t> caller : {std::optional<uid_t>{}, std::optional<uid_t>{1001}}) {
    SCOPED_TRACE(caller ? "another user" : "root");
    const auto asked = std::chrono::steady_clock::now();
    const json status = ask(kStatusLine, caller);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
    EXPECT_EQ(status["status"]["state"], "running");
    EXPECT_EQ(status["status"]["session"], long_session);
  }

  ::close(release[1]);
  int raw = 0;
  ::waitpid(holder, &raw, 0);
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
  // The held threads see their clients gone and give their slots back.
  EXPECT_TRUE(wait_until([&] { return ask(kStatusLine, kUser)["ok"] == true; }, 3s));
}

TEST_F(ServerTest, ADaemonWhoseStandardErrorIsGoneLogsAndLivesOn) {
  start_daemon_with_closed_stderr();
  // Each of these writes a log line into the closed pipe.
  ASSERT_EQ(ask(start_line("s"))["ok"], true);
  ASSERT_EQ(stand_in_pids().size(), 1u);
  EXPECT_TRUE(ignores_signal(daemon_pid_, SIGPIPE));
  EXPECT_FALSE(ignores_signal(stand_in_pids()[0], SIGPIPE)) << "sing-box keeps the default action";
  EXPECT_EQ(ask(kStopLine)["ok"], true);
  EXPECT_EQ(ask(kStatusLine)["status"]["state"], "idle");
  EXPECT_TRUE(daemon_is_alive());
}

TEST_F(ServerTest, OverlongAndAbandonedRequestsLeaveTheDaemonServing) {
  start_daemon();
  const std::string too_long(262145, ' ');
  EXPECT_EQ(exchange(too_long), R"({"ok":false,"status":null,"errorCode":"BAD_REQUEST","error":"request too large"})");

  const int abandoned = connect_raw();
  ::close(abandoned);
  EXPECT_EQ(ask(kStatusLine)["status"]["state"], "idle");
  EXPECT_EQ(daemon_log().size(), 1u);  // only "listening on"
}

}  // namespace
}  // namespace zorv::e2e
