// The daemon's entry, start-up and socket, from outside.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "daemon_harness.hpp"

namespace zorv::e2e {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class ServerTest : public DaemonTest {};

mode_t mode_of(const char* path) {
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

bool readable_within(int fd, std::chrono::milliseconds limit) {
  pollfd ready{fd, POLLIN, 0};
  return ::poll(&ready, 1, static_cast<int>(limit.count())) == 1;
}

std::string read_reply(int fd) {
  std::string reply;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) reply.append(buffer, static_cast<std::size_t>(n));
  return reply;
}

TEST_F(ServerTest, ModesAreSetEvenWhenTheDirectoriesAndASocketFileWereLeft) {
  std::filesystem::create_directories("/run/zorv-vpn");
  ::chmod("/run/zorv-vpn", 0700);
  std::ofstream("/run/zorv-vpn/helper.sock") << "left by a crashed run";
  ::chmod("/run/zorv-vpn/helper.sock", 0600);
  std::filesystem::create_directories("/var/lib/zorv-vpn");
  ::chmod("/var/lib/zorv-vpn", 0777);

  start_daemon();
  EXPECT_EQ(mode_of("/run/zorv-vpn"), S_IFDIR | 0755);
  EXPECT_EQ(mode_of("/var/lib/zorv-vpn"), S_IFDIR | 0700);
  EXPECT_EQ(mode_of(kSocketPath), S_IFSOCK | 0666);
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

TEST_F(ServerTest, AtMostSixtyFourConnectionsAreServedAtOnce) {
  start_daemon();
  std::vector<int> idle;
  for (int i = 0; i < 64; ++i) idle.push_back(connect_raw());
  const int waiting = connect_raw();
  ASSERT_GE(waiting, 0);
  ASSERT_EQ(::send(waiting, kStatusLine.data(), kStatusLine.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(kStatusLine.size()));
  EXPECT_FALSE(readable_within(waiting, 500ms)) << "the 65th connection was served while 64 were open";

  ::close(idle.back());  // its thread answers the empty request and ends
  idle.pop_back();
  ASSERT_TRUE(readable_within(waiting, 3000ms));
  EXPECT_NE(read_reply(waiting).find(R"("state":"idle")"), std::string::npos);
  ::close(waiting);
  for (int fd : idle) ::close(fd);
  EXPECT_EQ(ask(kStatusLine)["ok"], true);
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
