// The tunnel's life without root: handle_start, handle_stop, the monitor and the busy rule against a
// fake process runner, a fake clock and a private root; sing-box's output goes through real pipes.
#include "tunnel/tunnel_monitor.hpp"
#include "tunnel/tunnel_start.hpp"
#include "tunnel/tunnel_status.hpp"
#include "tunnel/tunnel_stop.hpp"

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "sys/recording_logger_test_support.hpp"
#include "testing/fake_clock.hpp"
#include "testing/fake_process_runner.hpp"
#include "testing/fake_sleeper.hpp"
#include "testing/temp_root.hpp"

namespace zorv::helper {
namespace {

namespace fs = std::filesystem;
using zorv::testing::FakeChildControl;
using zorv::testing::FakeClock;
using zorv::testing::FakeProcessRunner;
using zorv::testing::FakeSleeper;
using zorv::testing::TempRoot;

// Commands as the fake runner records them: "run", then the program and its arguments. The tests
// compare these texts exactly, so a changed argument or a changed order shows up as a failure.
const std::string kListCounters = "run nft -j list table inet zorv_vpn_count";
const std::string kDeleteCounters = "run nft delete table inet zorv_vpn_count";
// What follows the launch in a successful start: the DNS settings of the interface, then the
// counters. The old table is deleted before the new script is loaded through standard input, which
// is what "-f -" stands for.
const std::vector<std::string> kDnsAndCounters = {
    "run resolvectl dns zorv-tun 172.19.0.2", "run resolvectl domain zorv-tun ~.",
    "run resolvectl default-route zorv-tun yes", kDeleteCounters, "run nft -f -"};

// Builds the JSON that nft would print, cut down to one counter rule per chain. Bytes in chain
// "out" are reported as sent and those in "in" as received, so counter_listing(7, 5) must come
// back as rx 7, tx 5 and a total of 12.
std::string counter_listing(std::uint64_t received, std::uint64_t sent) {
  const auto rule = [](const char* chain, std::uint64_t bytes) {
    return std::string(R"({"rule":{"chain":")") + chain + R"(","expr":[{"counter":{"packets":1,"bytes":)" +
           std::to_string(bytes) + "}}]}}";
  };
  return R"({"nftables":[)" + rule("out", sent) + "," + rule("in", received) + "]}";
}

// The default host is an IPv4 literal because the rig's name look-up answers nothing: a start with
// a host name would end as unresolved.
StartRequest start_request(const std::string& session, const std::string& host = "203.0.113.7") {
  StartRequest request;
  request.envelope = {
      {"transport", "SHADOWSOCKS"},
      {"config", {{"server", {{"host", host}, {"port", 8388}}}, {"method", "aes-256-gcm"}, {"password", "pw"}}}};
  request.session = session;
  return request;
}

// Takes the first list by value, so appending to it leaves the caller's constants unchanged.
std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One daemon: nft and resolvectl "exist" under a private root and answer from the script below.
struct Rig {
  Rig() {
    fs::create_directories(paths.run_dir);
    // Empty files are enough, since the commands themselves go to the fake runner.
    for (const fs::path& tool : {nft, resolvectl}) {
      fs::create_directories(tool.parent_path());
      std::ofstream{tool};
    }
    // The handler reads the listing each time a command runs, so a test can change the counts
    // between two requests.
    runner.on_run([this](const ProcessCommand& command, std::string_view) -> Result<RunOutput> {
      RunOutput output;
      // Only the listing command starts with "-j". The others, such as the resolvectl calls and
      // the delete, succeed with no output.
      if (command.args.front() != "-j") return output;
      if (!listing) output.status.code = 1;  // no table
      output.stdout_text = listing.value_or("");
      return output;
    });
  }

  HelperSeams seams() {
    HelperSeams seams{runner, log, clock, sleeper, paths};
    seams.lookup_name = [](const std::string&) { return std::vector<IpAddress>{}; };
    seams.nft_candidates = {nft.string()};
    seams.resolvectl_candidates = {resolvectl.string()};
    return seams;
  }

  // A plain directory plays the part of the network interface. A test that leaves it out makes the
  // start wait until it gives up.
  void interface_up() { fs::create_directories(paths.tunnel_interface()); }

  // The events since the last call.
  std::vector<std::string> new_events() {
    const std::vector<std::string> all = runner.events();
    std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(seen), all.end());
    seen = all.size();
    return fresh;
  }

  TempRoot root;
  DaemonPaths paths = DaemonPaths::under(root.path());
  fs::path nft = root / "usr/sbin/nft";
  fs::path resolvectl = root / "usr/bin/resolvectl";
  std::optional<std::string> listing;  // the counter listing; absent: nft fails to list
  FakeProcessRunner runner;
  testing::RecordingLogger log;
  FakeClock clock;
  FakeSleeper sleeper{clock};
  // Declared after the members that seams() reads, because members are initialized in the order of
  // their declaration. Moved further up, it would be built from a runner, clock and paths that do
  // not exist yet.
  HelperContext context{"/opt/zorv-vpn/sing-box", seams()};
  // Number of events already handed out by new_events().
  std::size_t seen = 0;
};

// Runs a start, a restart by the same user and a stop on one context, and checks the exact order
// of the commands and signals at each step.
TEST(TunnelLifecycle, StepsOfAStartARestartAndAStopInOrder) {
  Rig rig;
  rig.interface_up();
  rig.listing = counter_listing(100, 200);

  const HelperResponse first = handle_start(rig.context, 1000, start_request("first"));
  ASSERT_TRUE(first.ok) << first.error.value_or("");
  EXPECT_EQ(first.status->state, HelperState::kRunning);
  EXPECT_EQ(first.status->running_since_ms, static_cast<std::uint64_t>(rig.clock.now_ms()));
  EXPECT_EQ(first.status->zorv_bytes, 300u);
  // The listing at the end belongs to the reply: its status reads the counters, here 100 received
  // and 200 sent, which makes 300.
  EXPECT_EQ(rig.new_events(), joined(joined({"start sing-box"}, kDnsAndCounters), {kListCounters}));
  const std::vector<std::string> inputs = rig.runner.stdin_texts();
  EXPECT_TRUE(std::any_of(inputs.begin(), inputs.end(), [](const std::string& script) {
    return script.find("ip daddr { 203.0.113.7 } counter") != std::string::npos;
  })) << "the counter script names the server";
  EXPECT_TRUE(fs::exists(rig.paths.active_config));
  EXPECT_EQ(rig.runner.child(0)->command().args, sing_box_arguments(rig.paths));

  // The owner's restart: the old run's total is kept (then dropped), its table deleted and the run
  // ended before the new one starts.
  const HelperResponse second = handle_start(rig.context, 1000, start_request("second"));
  ASSERT_TRUE(second.ok);
  EXPECT_EQ(second.status->session, "second");
  // The counters are read before their table is deleted, as the bytes of the old run would
  // otherwise be lost. Signal 15 is SIGTERM, and 1001 is the process id that the fake runner gave
  // to the first child.
  EXPECT_EQ(rig.new_events(),
            joined(joined({kListCounters, kDeleteCounters, "signal 1001 15", "start sing-box"}, kDnsAndCounters),
                   {kListCounters}));

  // New counts just before the stop: the kept total of 1024 (1000 + 24) shows that they are read
  // again at that moment.
  rig.listing = counter_listing(1000, 24);
  const HelperResponse stopped = handle_stop(rig.context, 1000);
  ASSERT_TRUE(stopped.ok);
  EXPECT_EQ(stopped.status->state, HelperState::kIdle);
  EXPECT_EQ(stopped.status->session, "second");
  EXPECT_EQ(stopped.status->zorv_bytes, 1024u);
  EXPECT_EQ(rig.new_events(), (std::vector<std::string>{kListCounters, kDeleteCounters, "signal 1002 15"}));
  EXPECT_FALSE(fs::exists(rig.paths.active_config));
  // Two starts and one stop: ending the first run for the restart writes no "tunnel stopped" line.
  EXPECT_EQ(rig.log.lines(), (std::vector<std::string>{"tunnel running", "tunnel running", "tunnel stopped"}));
}

// Each case runs once as a start and once as a stop, since both requests must obey the same rule.
// Every round gets a fresh rig, so no state passes from one to the next.
TEST(TunnelLifecycle, BusyRule) {
  struct Case {
    const char* name;
    uid_t owner;
    bool died_first;  // sing-box ended and the monitor noticed before the request
    uid_t caller;
    bool want_busy;
  };
  const Case cases[] = {
      {"another user while it runs", 1000, false, 1001, true},
      {"the owner", 1000, false, 1000, false},
      {"root", 1000, false, 0, false},
      {"another user once the monitor marked it dead", 1000, true, 1001, false},
      {"another user while root's tunnel runs", 0, false, 1001, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool stop : {false, true}) {
      SCOPED_TRACE(stop ? "stop" : "start");
      Rig rig;
      rig.interface_up();
      ASSERT_TRUE(handle_start(rig.context, c.owner, start_request("owner's")).ok);
      // The exit alone is not what the case is about: the monitor pass has to record the death
      // before the other user makes the request.
      if (c.died_first) {
        rig.runner.child(0)->exit(ExitStatus{});
        ASSERT_TRUE(monitor_pass(rig.context));
      }
      EXPECT_EQ(is_busy_for(rig.context.tunnel, c.caller), c.want_busy);
      // Throws away the events of the setup, so that the check below sees only what the caller's
      // request did.
      rig.new_events();
      const HelperResponse reply =
          stop ? handle_stop(rig.context, c.caller) : handle_start(rig.context, c.caller, start_request("caller's"));
      if (c.want_busy) {
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.error_code, "TUNNEL_BUSY");
        EXPECT_EQ(reply.error, "another user's tunnel is running");
        ASSERT_TRUE(reply.status);
        EXPECT_EQ(reply.status->state, HelperState::kRunning);
        EXPECT_EQ(reply.status->session, "owner's");
        // The one command is the reading of the counters for the status in the reply. No signal is
        // sent and no table is deleted.
        EXPECT_EQ(rig.new_events(), std::vector<std::string>{kListCounters}) << "a busy request changes nothing";
      } else {
        EXPECT_TRUE(reply.ok) << reply.error.value_or("");
      }
    }
  }
}

// Covers the order of the sources. The interface files exist in the first case too, with other
// numbers, so the expected 7 and 5 can only come from nft. The interface's numbers fill rx and tx
// but never the total, which stays absent without a listing.
TEST(TunnelLifecycle, RunningCountsComeFromNftElseFromTheInterface) {
  struct Case {
    const char* name;
    std::optional<std::string> listing;
    bool tun_files;
    std::optional<std::uint64_t> rx, tx, zorv;
  };
  const Case cases[] = {
      {"nft lists the table", counter_listing(7, 5), true, 7, 5, 12},
      {"nft cannot list: the interface's statistics", std::nullopt, true, 1234, 5678, std::nullopt},
      {"neither", std::nullopt, false, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    // Needed even in the case without statistics, because the start itself waits for the
    // interface.
    rig.interface_up();
    if (c.tun_files) {
      fs::create_directories(rig.paths.tunnel_interface() / "statistics");
      std::ofstream(rig.paths.tunnel_interface() / "statistics/rx_bytes") << "1234\n";
      // A leading plus sign and a missing final newline are accepted as well: this must read as
      // 5678.
      std::ofstream(rig.paths.tunnel_interface() / "statistics/tx_bytes") << "+5678";
    }
    rig.listing = c.listing;
    ASSERT_TRUE(handle_start(rig.context, 1000, start_request("s")).ok);
    const HelperStatus status = *handle_status(rig.context).status;
    EXPECT_EQ(status.rx_bytes, c.rx);
    EXPECT_EQ(status.tx_bytes, c.tx);
    EXPECT_EQ(status.zorv_bytes, c.zorv);
  }
}

TEST(TunnelLifecycle, TheKeptTotalLastsUntilTheNextStart) {
  Rig rig;
  rig.interface_up();
  rig.listing = counter_listing(250, 50);
  ASSERT_TRUE(handle_start(rig.context, 1000, start_request("s")).ok);
  ASSERT_TRUE(handle_stop(rig.context, 1000).ok);
  // The run is over and its table deleted, so these 300 bytes (250 + 50) are the total kept by the
  // stop.
  EXPECT_EQ(handle_status(rig.context).status->zorv_bytes, 300u);

  // A start that fails before any run clears the total all the same.
  StartRequest unusable = start_request("bad");
  // An unknown transport makes the mapping fail, so this start ends before sing-box is launched.
  unusable.envelope["transport"] = "FOO";
  const HelperResponse failed = handle_start(rig.context, 1000, unusable);
  EXPECT_EQ(failed.error, "unsupported: FOO");
  const HelperStatus status = *handle_status(rig.context).status;
  EXPECT_EQ(status.state, HelperState::kFailed);
  EXPECT_EQ(status.error_code, "CONFIG_UNSUPPORTED");
  EXPECT_EQ(status.zorv_bytes, std::nullopt);
}

// Takes the monitor through four states: idle, running, ended and already failed. Only the third
// pass may return true.
TEST(TunnelLifecycle, MonitorMarksOnlyARunningTunnelWhoseSingBoxEnded) {
  Rig rig;
  EXPECT_FALSE(monitor_pass(rig.context)) << "idle";
  rig.interface_up();
  rig.listing = counter_listing(40, 2);
  ASSERT_TRUE(handle_start(rig.context, 1000, start_request("s")).ok);
  EXPECT_FALSE(monitor_pass(rig.context)) << "still running";

  FakeChildControl& child = *rig.runner.child(0);
  // The line with ERROR stands between two plain ones, so the expected message proves that it is
  // picked by its content and not for being the newest.
  child.write_stderr("starting\nERROR link lost\nidle\n");
  child.exit(ExitStatus{});
  rig.new_events();
  ASSERT_TRUE(monitor_pass(rig.context));
  // The final counts are still read before the table goes, which gives the total of 42 (40 + 2)
  // checked below.
  EXPECT_EQ(rig.new_events(), (std::vector<std::string>{kListCounters, kDeleteCounters}))
      << "an ended run gets no signal";
  const HelperStatus status = *handle_status(rig.context).status;
  EXPECT_EQ(status.state, HelperState::kFailed);
  EXPECT_EQ(status.error_code, "TUNNEL_DIED");
  EXPECT_EQ(status.error, "sing-box exited: ERROR link lost");
  EXPECT_EQ(status.running_since_ms, std::nullopt);
  EXPECT_EQ(status.zorv_bytes, 42u);
  EXPECT_FALSE(fs::exists(rig.paths.active_config));
  EXPECT_EQ(rig.log.lines().back(), "tunnel died");
  EXPECT_FALSE(monitor_pass(rig.context)) << "failed already";
}

// In each case the child starts and the start fails afterwards. The act scripts the child's
// behaviour, and the signals show how it was ended: none if it had already exited, SIGTERM (15) if
// it was still running, then SIGKILL (9) if it ignored that.
TEST(TunnelLifecycle, StartFailuresAfterTheLaunch) {
  ExitStatus code_one;
  code_one.code = 1;
  struct Case {
    const char* name;
    std::function<void(FakeChildControl&)> act;
    bool interface;
    std::string want_error;
    std::vector<std::string> want_signals;
  };
  const Case cases[] = {
      {"exits early with an error line among others",
       [&](FakeChildControl& c) {
         c.write_stderr("info a\nERROR boom\nwarn b\n");
         c.exit(code_one);
       },
       true,
       "sing-box exited (exit status: 1): ERROR boom",
       {}},
      {"never brings the interface up",
       [](FakeChildControl&) {},
       false,
       "tunnel interface did not appear",
       {"signal 1001 15"}},
      {"never brings it up and ignores SIGTERM",
       [](FakeChildControl& c) { c.ignore_term(); },
       false,
       "tunnel interface did not appear",
       {"signal 1001 15", "signal 1001 9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    if (c.interface) rig.interface_up();
    // Must be set before the request, because the child is created inside handle_start.
    rig.runner.on_start(c.act);
    const HelperResponse reply = handle_start(rig.context, 1000, start_request("s"));
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error_code, "TUNNEL_FAILED");
    EXPECT_EQ(reply.error, c.want_error);
    // Unlike a busy reply, the reply to a failed start carries no status.
    EXPECT_EQ(reply.status, std::nullopt);
    // Keeps only the signals, since the runner also records the launch and other commands.
    std::vector<std::string> signals;
    for (const std::string& event : rig.runner.events()) {
      if (event.starts_with("signal")) signals.push_back(event);
    }
    EXPECT_EQ(signals, c.want_signals);
    EXPECT_FALSE(fs::exists(rig.paths.active_config));
    // The log names the error code only, while the line that sing-box wrote goes into the reply.
    EXPECT_EQ(rig.log.lines(), std::vector<std::string>{"start failed: TUNNEL_FAILED"});
  }
}

// Measures the waits by the time the fake sleeper was asked to sleep. The first rig takes the
// longest way, with no interface and a child that ignores SIGTERM. The second has the interface
// but its child exits at once.
TEST(TunnelLifecycle, WaitsRunOnTheInjectedClock) {
  Rig rig;
  rig.runner.on_start([](FakeChildControl& c) { c.ignore_term(); });
  (void)handle_start(rig.context, 1000, start_request("s"));
  // 15 s of interface checks, then 3 s of grace: all on the fake clock, none of it waited for.
  EXPECT_GE(rig.sleeper.slept(), std::chrono::milliseconds(18000));
  // The two waits add up to 18000 ms, and the upper bound leaves 300 ms for shorter pauses on the
  // way.
  EXPECT_LE(rig.sleeper.slept(), std::chrono::milliseconds(18300));

  Rig early;
  early.interface_up();
  early.runner.on_start([](FakeChildControl& c) { c.exit(ExitStatus{}); });
  (void)handle_start(early.context, 1000, start_request("s"));
  // Exactly one pause: the early exit is noticed right after it, with no further waiting.
  EXPECT_EQ(early.sleeper.slept(), kEarlyExitPause);
}

// A restart must not mix the output of two runs. The first child writes an error line when it is
// told to end, at a time when the second start is already under way.
TEST(TunnelLifecycle, AReplacedRunsLateOutputNeverReachesTheNextRunsError) {
  Rig rig;
  rig.interface_up();
  ASSERT_TRUE(handle_start(rig.context, 1000, start_request("first")).ok);
  rig.runner.child(0)->say_on_term("ERROR late line of the replaced run\n");
  ExitStatus code_one;
  code_one.code = 1;
  // Set after the first start, so it applies to the second child only, which exits with code 1 and
  // writes nothing.
  rig.runner.on_start([&](FakeChildControl& c) { c.exit(code_one); });

  const HelperResponse second = handle_start(rig.context, 1000, start_request("second"));
  // Nothing follows the colon because the second run wrote no line. Output shared between the runs
  // would put the late ERROR line here.
  EXPECT_EQ(second.error, "sing-box exited (exit status: 1): ");
  EXPECT_EQ(handle_status(rig.context).status->error, "sing-box exited (exit status: 1): ");
}

// The runner refuses the launch itself, so there is no child to stop. The written configuration
// must still be removed and no run kept.
TEST(TunnelLifecycle, ALaunchThatFailsLeavesNothingBehind) {
  Rig rig;
  rig.runner.fail_starts(Error{ProcessCode::kStartFailed, "No such file or directory (os error 2)"});
  const HelperResponse reply = handle_start(rig.context, 1000, start_request("s"));
  EXPECT_EQ(reply.error, "cannot start sing-box: No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(rig.paths.active_config));
  EXPECT_EQ(rig.context.tunnel.run, nullptr);
  // The failed start is still remembered by its session, so a later status request can be matched
  // to it.
  EXPECT_EQ(handle_status(rig.context).status->session, "s");
}

}  // namespace
}  // namespace zorv::helper
