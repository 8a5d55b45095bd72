// The tunnel's life through the real daemon: starts, failures, deaths, the busy rule.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "daemon_harness.hpp"

namespace zorv::e2e {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr uid_t kUserA = 1000;
constexpr uid_t kUserB = 1001;

// Whole lines are compared, so "term 12" is not found in "term 123".
bool contains(const std::vector<std::string>& lines, const std::string& wanted) {
  return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

// Signal 0 only probes. An ended child that its parent has not reaped still counts as alive, so
// false also means it was reaped.
bool is_alive(pid_t pid) { return ::kill(pid, 0) == 0; }

class TunnelTest : public DaemonTest {};

TEST_F(TunnelTest, AnotherUsersRequestsAreBusyAndRootReplacesTheTunnel) {
  start_daemon();
  const json started = ask(start_line("session-a"), kUserA);
  ASSERT_EQ(started["ok"], true) << started;

  // A start and a stop by the second user are both refused, and the refusal carries the status of
  // the first user's tunnel.
  for (const std::string& line : {start_line("session-b"), kStopLine}) {
    SCOPED_TRACE(line);
    const json busy = ask(line, kUserB);
    EXPECT_EQ(busy["ok"], false);
    EXPECT_EQ(busy["errorCode"], "TUNNEL_BUSY");
    EXPECT_EQ(busy["error"], "another user's tunnel is running");
    EXPECT_EQ(busy["status"]["state"], "running");
    EXPECT_EQ(busy["status"]["session"], "session-a");
  }
  ASSERT_EQ(stand_in_pids().size(), 1u);
  EXPECT_FALSE(contains(events(), "term " + std::to_string(stand_in_pids()[0])));
  EXPECT_TRUE(std::filesystem::exists(kActiveConfig));

  // Root is exempt from the busy rule: its start ends the other user's run and brings up a second
  // one.
  const json replaced = ask(start_line("session-root"));
  EXPECT_EQ(replaced["ok"], true) << replaced;
  EXPECT_EQ(replaced["status"]["session"], "session-root");
  const std::vector<pid_t> pids = stand_in_pids();
  ASSERT_EQ(pids.size(), 2u);
  EXPECT_TRUE(contains(events(), "term " + std::to_string(pids[0])));
}

TEST_F(TunnelTest, BusyEndsOnlyWhenTheMonitorHasMarkedTheTunnelDead) {
  start_daemon();
  // The monitor looks once a second; a request right after the kill nearly always comes first. Try
  // a few times so that a pass landing in between cannot fail the test.
  bool busy_before_pass = false;
  for (int round = 0; round < 3 && !busy_before_pass; ++round) {
    ASSERT_EQ(ask(start_line("session-a"), kUserA)["ok"], true);
    ::kill(stand_in_pids().back(), SIGKILL);
    const json early = ask(kStopLine, kUserB);
    busy_before_pass = early["errorCode"] == "TUNNEL_BUSY";
    // Here the monitor came first, so the stop must have been accepted and the next round starts
    // from no tunnel.
    if (!busy_before_pass) {
      EXPECT_EQ(early["ok"], true) << early;
    }
  }
  EXPECT_TRUE(busy_before_pass);

  // From this state on the dead run no longer blocks the second user, whose start and stop both
  // succeed below.
  ASSERT_TRUE(wait_until([] { return ask(kStatusLine)["status"]["state"] == "failed"; }, 3s));
  EXPECT_EQ(ask(kStatusLine)["status"]["errorCode"], "TUNNEL_DIED");
  const json accepted = ask(start_line("session-b"), kUserB);
  EXPECT_EQ(accepted["ok"], true) << accepted;
  EXPECT_EQ(accepted["status"]["session"], "session-b");
  EXPECT_EQ(ask(kStopLine, kUserB)["ok"], true);
}

TEST_F(TunnelTest, OwnersRestartReapsTheOldRunBeforeWritingTheNewConfiguration) {
  // The old run lives on for 300 ms after SIGTERM and copies the active configuration just before
  // it ends, which would expose a new file written too early.
  set_scenario("tun=0;term-delay=300");
  start_daemon();
  ASSERT_EQ(ask(start_line("first", "203.0.113.7"), kUserA)["ok"], true);
  const json restarted = ask(start_line("second", "203.0.113.8"), kUserA);
  EXPECT_EQ(restarted["ok"], true) << restarted;
  EXPECT_EQ(restarted["status"]["session"], "second");

  const std::vector<pid_t> pids = stand_in_pids();
  ASSERT_EQ(pids.size(), 2u);
  const std::string old_pid = std::to_string(pids[0]);
  // One snapshot serves all look-ups, since at() subtracts iterators and both must come from the
  // same vector.
  const std::vector<std::string> log = events();
  const auto at = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) - log.begin(); };
  EXPECT_LT(at("term " + old_pid), at("exit " + old_pid));
  EXPECT_LT(at("exit " + old_pid), at("start prev=gone " + std::to_string(pids[1])));
  // When the old run ended, the file still held its own configuration.
  std::ifstream exit_copy(stand_in_dir_ / ("exit-" + old_pid + ".json"));
  const std::string at_exit((std::istreambuf_iterator<char>(exit_copy)), std::istreambuf_iterator<char>());
  EXPECT_EQ(at_exit, stand_in_config(pids[0]));
  EXPECT_NE(at_exit.find("203.0.113.7"), std::string::npos);
  EXPECT_NE(stand_in_config(pids[1]).find("203.0.113.8"), std::string::npos);
}

TEST_F(TunnelTest, StartFailuresCarryTheLastErrorLine) {
  std::string long_line = "line-41 ";
  long_line.resize(400, 'x');
  struct Case {
    const char* name;
    std::string scenario;
    std::string want_error;
  };
  // No scenario here has a tun token, so each start is still waiting for the interface when the
  // process ends. In the last case an ERROR line is followed by 40 numbered ones; keeping the
  // newest 40 pushes the ERROR line out, and line-41 is reported.
  const Case cases[] = {
      {"exit code with an error line among others", "say=info a|ERROR boom|warn b|x;exit=1@300",
       "sing-box exited (exit status: 1): ERROR boom"},
      {"no error word: the newest line", "say=info a|FATALITY avoided|warn b;exit=3@200",
       "sing-box exited (exit status: 3): FATALITY avoided"},
      {"lower-case error does not count", "say=ERROR real|error only lower;exit=2@200",
       "sing-box exited (exit status: 2): ERROR real"},
      {"killed by a signal with no output", "signal=9@200", "sing-box exited (signal: 9 (SIGKILL)): "},
      {"41 long lines keep the newest 40, cut to 400 characters", "long41;exit=1@300",
       "sing-box exited (exit status: 1): " + long_line},
  };
  start_daemon();
  // One daemon serves all the cases, so each start after the first also begins from the failed
  // state.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_scenario(c.scenario);
    const json reply = ask(start_line("s"));
    EXPECT_EQ(reply["ok"], false);
    EXPECT_EQ(reply["status"], nullptr);
    EXPECT_EQ(reply["errorCode"], "TUNNEL_FAILED");
    EXPECT_EQ(reply["error"], c.want_error);
    EXPECT_FALSE(std::filesystem::exists(kActiveConfig));
    const json status = ask(kStatusLine)["status"];
    EXPECT_EQ(status["state"], "failed");
    EXPECT_EQ(status["errorCode"], "TUNNEL_FAILED");
    EXPECT_EQ(status["error"], c.want_error);
    EXPECT_EQ(status["runningSince"], nullptr);
    EXPECT_EQ(status["rxBytes"], nullptr);
  }
  EXPECT_TRUE(contains(daemon_log(), "zorv-vpn-helper: start failed: TUNNEL_FAILED"));
}

TEST_F(TunnelTest, ConfigurationFailuresStopTheOldTunnelAndStartNothing) {
  struct Case {
    const char* name;
    json envelope;
    const char* code;
    const char* error;
  };
  // The transport comes back with its spaces: "unsupported: " followed by " FOO " leaves two
  // spaces after the colon. Names under .invalid are reserved and never resolve.
  const Case cases[] = {
      {"no transport", json::object(), "CONFIG_INVALID", "invalid configuration field: transport"},
      {"unknown transport, as received",
       {{"transport", " FOO "}, {"config", json::object()}},
       "CONFIG_UNSUPPORTED",
       "unsupported:  FOO "},
      {"name that does not resolve",
       {{"transport", "SHADOWSOCKS"},
        {"config",
         {{"server", {{"host", "no-such-host.invalid"}, {"port", 8388}}},
          {"method", "aes-256-gcm"},
          {"password", "pw"}}}},
       "DNS_FAILURE",
       "server address did not resolve"},
  };
  start_daemon();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case begins with a running tunnel, to show that a rejected configuration still ends it.
    ASSERT_EQ(ask(start_line("good"))["ok"], true);
    const std::size_t runs = stand_in_pids().size();
    const json request = {{"cmd", "start"}, {"envelope", c.envelope}, {"session", "bad"}};
    const json reply = ask(request.dump() + "\n");
    EXPECT_EQ(reply, json({{"ok", false}, {"status", nullptr}, {"errorCode", c.code}, {"error", c.error}}));
    EXPECT_EQ(stand_in_pids().size(), runs);
    EXPECT_TRUE(contains(events(), "term " + std::to_string(stand_in_pids().back())));
    EXPECT_FALSE(std::filesystem::exists(kActiveConfig));
    // The rejected request's session has taken the place of the old one.
    EXPECT_EQ(ask(kStatusLine)["status"]["session"], "bad");
  }
}

TEST_F(TunnelTest, NoInterfaceFailsAfterTheWaitAndAStubbornRunIsKilled) {
  // Without a tun token the interface never appears, and with SIGTERM ignored it takes SIGKILL to
  // end the run.
  set_scenario("ignore-term");
  start_daemon();
  const auto begin = std::chrono::steady_clock::now();
  const json reply = ask(start_line("s"));
  const auto took = std::chrono::steady_clock::now() - begin;
  EXPECT_EQ(reply["errorCode"], "TUNNEL_FAILED");
  EXPECT_EQ(reply["error"], "tunnel interface did not appear");
  // 15 s of waiting for the interface, then 3 s of grace before SIGKILL.
  EXPECT_GE(took, 17500ms);
  EXPECT_LE(took, 24000ms);
  ASSERT_EQ(stand_in_pids().size(), 1u);
  EXPECT_FALSE(is_alive(stand_in_pids()[0]));
  EXPECT_FALSE(std::filesystem::exists(kActiveConfig));
}

TEST_F(TunnelTest, RunningTunnelReportsCountsAndTheMonitorMarksItsDeath) {
  set_scenario("tun=0;net;say=starting|ERROR link lost|idle");
  start_daemon();
  bool running_before_pass = false;
  json last_running;
  // A monitor pass may fall between the kill and the status request that ends a round; the tunnel
  // is then already failed and another round is tried.
  for (int round = 0; round < 3 && !running_before_pass; ++round) {
    const json started = ask(start_line("s"));
    ASSERT_EQ(started["ok"], true) << started;
    EXPECT_EQ(started["status"]["state"], "running");
    EXPECT_TRUE(started["status"]["runningSince"].is_number_unsigned());
    ASSERT_TRUE(std::filesystem::exists(kActiveConfig));
    EXPECT_EQ(std::filesystem::status(kActiveConfig).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    ::kill(stand_in_pids().back(), SIGUSR1);  // traffic from the counted server address
    ASSERT_TRUE(wait_until(
        [&] {
          last_running = ask(kStatusLine)["status"];
          return !last_running["zorvBytes"].is_null() && last_running["zorvBytes"] != 0;
        },
        3s))
        << last_running;
    // The kernel's answers (port unreachable, back through the TUN) are counted too.
    ASSERT_TRUE(wait_until(
        [&] {
          last_running = ask(kStatusLine)["status"];
          return last_running["txBytes"].is_number_unsigned() && last_running["txBytes"] != 0;
        },
        3s))
        << last_running;
    // The traffic of this run is to or from the counted server, so its count equals both
    // directions together. The three values come from one reply, since separate replies could
    // differ.
    EXPECT_EQ(last_running["zorvBytes"].get<std::uint64_t>(),
              last_running["rxBytes"].get<std::uint64_t>() + last_running["txBytes"].get<std::uint64_t>());

    ::kill(stand_in_pids().back(), SIGKILL);
    running_before_pass = ask(kStatusLine)["status"]["state"] == "running";
  }
  EXPECT_TRUE(running_before_pass);

  const auto killed = std::chrono::steady_clock::now();
  json died;
  ASSERT_TRUE(wait_until(
      [&] {
        died = ask(kStatusLine)["status"];
        return died["state"] == "failed";
      },
      3s));
  // One monitor period plus one pass; generous for a loaded machine.
  EXPECT_LE(std::chrono::steady_clock::now() - killed, 2500ms);
  EXPECT_EQ(died["errorCode"], "TUNNEL_DIED");
  EXPECT_EQ(died["error"], "sing-box exited: ERROR link lost");
  EXPECT_EQ(died["runningSince"], nullptr);
  EXPECT_EQ(died["rxBytes"], nullptr);
  // The interface counts go back to null with the run, while the server's count keeps its last
  // value.
  EXPECT_EQ(died["zorvBytes"], last_running["zorvBytes"]);
  EXPECT_FALSE(std::filesystem::exists(kActiveConfig));
  EXPECT_TRUE(contains(daemon_log(), "zorv-vpn-helper: tunnel died"));
}

TEST_F(TunnelTest, UndecodableOutputIsKeptAndReadingGoesOn) {
  set_scenario("tun=0;badutf8");
  start_daemon();
  ASSERT_EQ(ask(start_line("s"))["ok"], true);
  const pid_t pid = stand_in_pids().back();
  // sing-box keeps logging after the bad line: fifteen more lines, one every 100 ms.
  const std::string tick = "tick " + std::to_string(pid);
  EXPECT_TRUE(wait_until([&] { return std::ranges::count(events(), tick) >= 15; }, 5s)) << "sing-box stopped logging";
  EXPECT_EQ(ask(kStatusLine)["status"]["state"], "running");
  EXPECT_TRUE(is_alive(pid));
  EXPECT_FALSE(contains(events(), "write-failed " + std::to_string(pid)));
  ::kill(pid, SIGKILL);
  json died;
  ASSERT_TRUE(wait_until(
      [&] {
        died = ask(kStatusLine)["status"];
        return died["state"] == "failed";
      },
      3s));
  // The bytes FF and FE each became one U+FFFD, three bytes in UTF-8. Some fifteen tick lines
  // follow the bad one, too few to push it out of the 40 kept.
  EXPECT_EQ(died["error"], "sing-box exited: ERROR \xEF\xBF\xBD\xEF\xBF\xBD broken");
}

TEST_F(TunnelTest, StatusDuringAStartWaitsForItsOutcome) {
  set_scenario("tun=1500");
  start_daemon();
  // Needs a thread of its own, because ask() returns only when the start has its outcome.
  auto start = std::async(std::launch::async, [] { return ask(start_line("slow")); });
  // Once sing-box runs, the start holds the state lock until the interface appears 1.5 s later.
  ASSERT_TRUE(wait_until([&] { return stand_in_pids().size() == 1; }, 5s));
  const json status = ask(kStatusLine);
  const json started = start.get();
  EXPECT_EQ(started["ok"], true) << started;
  EXPECT_EQ(status["status"]["state"], "running");
  EXPECT_EQ(status["status"]["session"], "slow");
}

// A name server that takes every question and never answers, and resolver files that send every
// look-up to it and wait 30 s for each: bind-mounted over /etc in the test's private namespaces
// for as long as the object lives.
class BlackHoleDns {
 public:
  explicit BlackHoleDns(const std::filesystem::path& dir) {
    // Bound but never read, so questions queue up unanswered. With no socket on the port the
    // kernel would refuse them at once and the look-ups would fail fast.
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bound_ = ::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    std::ofstream(dir / "resolv.conf") << "nameserver 127.0.0.1\noptions timeout:30 attempts:1\n";
    // Limits host look-ups to the hosts file and the name server above, so no other resolver
    // service can answer.
    std::ofstream(dir / "nsswitch.conf") << "hosts: files dns\n";
    for (const char* name : {"resolv.conf", "nsswitch.conf"}) {
      const std::string target = std::string("/etc/") + name;
      if (::mount((dir / name).c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0) mounted_.push_back(target);
    }
  }
  ~BlackHoleDns() {
    for (const std::string& target : mounted_) ::umount2(target.c_str(), MNT_DETACH);
    ::close(socket_);
  }
  // An ASSERT cannot be used in a constructor, so the test asks here whether the port was free and
  // both files are covered.
  bool ready() const { return bound_ && mounted_.size() == 2; }
  // Until a question has arrived (left unanswered where it is), at most `limit`.
  bool wait_for_question(std::chrono::milliseconds limit) const {
    // Polling takes nothing from the socket; it gives 0 at the limit, which counts as no question.
    pollfd question{socket_, POLLIN, 0};
    return ::poll(&question, 1, static_cast<int>(limit.count())) == 1;
  }

 private:
  int socket_ = -1;
  bool bound_ = false;
  std::vector<std::string> mounted_;
};

TEST_F(TunnelTest, SlowNamesEndTheStartWithinTheBudgetAndStatusWaitsNoLonger) {
  // Set up before the daemon starts, so that its first look-up already reads these files.
  BlackHoleDns dns(root_.path());
  ASSERT_TRUE(dns.ready());
  start_daemon();
  json servers = json::array();
  // Eight names at 30 s each would take 240 s one after another, far beyond what the start is
  // allowed.
  for (int i = 1; i <= 8; ++i) {
    servers.push_back({{"server", "remote" + std::to_string(i) + ".black-hole.test"}, {"server_port", 1194}});
  }
  const json request = {{"cmd", "start"},
                        {"envelope", {{"transport", "OPENVPN"}, {"config", {{"endpoint", {{"servers", servers}}}}}}},
                        {"session", "slow names"}};

  const auto begin = std::chrono::steady_clock::now();
  auto start = std::async(std::launch::async, [&] { return ask(request.dump() + "\n"); });
  // The start is looking its names up (and holds the state lock) once the name server is asked.
  EXPECT_TRUE(dns.wait_for_question(5s)) << "the start asked no name";
  // The state lock makes this request wait for the start, so it is held to the same upper limit
  // and sees the failed state.
  const json status = ask(kStatusLine);
  const auto status_took = std::chrono::steady_clock::now() - begin;
  const json started = start.get();
  const auto start_took = std::chrono::steady_clock::now() - begin;

  EXPECT_EQ(started, json({{"ok", false},
                           {"status", nullptr},
                           {"errorCode", "DNS_FAILURE"},
                           {"error", "server address did not resolve"}}));
  // The budget is 10 s for all names together; each look-up alone would take 30 s.
  EXPECT_GE(start_took, 9500ms);
  EXPECT_LE(start_took, 12000ms);
  EXPECT_LE(status_took, 12000ms);
  EXPECT_EQ(status["status"]["state"], "failed");
  // Names are resolved before sing-box is started, so no run was begun.
  EXPECT_TRUE(stand_in_pids().empty());
}

TEST_F(TunnelTest, AReplacedRunsLateOutputNeverReachesTheNextRunsError) {
  set_scenario("tun=0;term-say=ERROR late line of the replaced run|ERROR and another;term-delay=50");
  start_daemon();
  ASSERT_EQ(ask(start_line("first"))["ok"], true);
  // Only the second run reads this, as the first took its scenario when it started. The second
  // writes nothing, so any text after the colon would have come from the replaced run.
  set_scenario("exit=1@0");
  const json second = ask(start_line("second"));
  EXPECT_EQ(second["error"], "sing-box exited (exit status: 1): ");
  EXPECT_EQ(ask(kStatusLine)["status"]["error"], "sing-box exited (exit status: 1): ");
}

TEST_F(TunnelTest, StopWhileIdleAnswersIdle) {
  start_daemon();
  // Stopping with nothing to stop succeeds, for a user other than root too, and is logged like a
  // real stop.
  const json stopped = ask(kStopLine, kUserA);
  EXPECT_EQ(stopped["ok"], true);
  EXPECT_EQ(stopped["status"]["state"], "idle");
  EXPECT_EQ(stopped["status"]["session"], nullptr);
  EXPECT_TRUE(contains(daemon_log(), "zorv-vpn-helper: tunnel stopped"));
  EXPECT_FALSE(std::filesystem::exists(kActiveConfig));
  EXPECT_TRUE(stand_in_pids().empty());
}

}  // namespace
}  // namespace zorv::e2e
