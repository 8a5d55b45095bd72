/*
 * Checks which resolvectl runs are made, in what order, and what is logged when they fail. Apart
 * from the missing-tool case, the code under test runs in a child whose /usr/bin is overlaid with
 * a script. Results come back through two files in the temp root: calls.log, appended to by the
 * script, and daemon.log, written from the child's recorder once all runs are done.
 */
#include "dns/tunnel_dns.hpp"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "posix_process_runner.hpp"
#include "sys/in_child_test_support.hpp"
#include "sys/recording_logger_test_support.hpp"
#include "testing/temp_root.hpp"

namespace zorv::helper {
namespace {

// A file that does not exist gives an empty list, so "never called" and "nothing logged" need no
// special case.
std::vector<std::string> read_lines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(ConfigureTunnelDns, WithoutTheToolLogsOnceAndReturns) {
  PosixProcessRunner runner;
  testing::RecordingLogger log;
  // Two missing candidates must still give one line, not one for each path.
  configure_tunnel_dns(runner, log, {"/nonexistent/usr/bin/resolvectl", "/nonexistent/bin/resolvectl"});
  EXPECT_EQ(log.lines(), std::vector<std::string>{"resolvectl not found; DNS left to the system"});
}

// A stand-in resolvectl laid over /usr/bin in a private mount namespace, so the daemon's fixed path
// finds it and nothing outside the test sees it. It logs its arguments and fails the runs named in
// ZORV_TEST_FAIL.
class StandInResolvectl : public ::testing::Test {
 protected:
  // Skipping here also keeps the test body from running, so no test reaches the mounts without
  // root.
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a private mount namespace";
    std::filesystem::create_directories(root_ / "layer");
    // The script records its arguments before it decides to fail, so failed runs show up in
    // calls.log too. The spaces around the list and around $1 make it match whole words only.
    std::ofstream(root_ / "layer" / "resolvectl") << "#!/bin/sh\n"
                                                     "echo \"$*\" >> \"$ZORV_TEST_LOG\"\n"
                                                     "case \" $ZORV_TEST_FAIL \" in *\" $1 \"*) exit 1;; esac\n"
                                                     "exit 0\n";
    ::chmod((root_ / "layer" / "resolvectl").c_str(), 0755);
  }

  // Runs configure_tunnel_dns `times` times with the default paths; returns the daemon's log lines.
  std::vector<std::string> run_with_stand_in(const std::string& failing_runs, int times = 1) {
    const std::filesystem::path daemon_log = root_ / "daemon.log";
    // The script appends and a test may call this several times, so both files are removed to keep
    // one case's lines out of the next.
    std::filesystem::remove(daemon_log);
    std::filesystem::remove(root_ / "calls.log");
    const int code = testing::run_in_child([&]() -> int {
      if (::unshare(CLONE_NEWNS) != 0 || !testing::make_mounts_private()) return 10;
      // The leftmost lower directory is on top: the script hides a real resolvectl while the rest
      // of /usr/bin stays visible. With no upper directory the overlay is read-only.
      const std::string options = "lowerdir=" + (root_ / "layer").string() + ":/usr/bin";
      if (::mount("overlay", "/usr/bin", "overlay", 0, options.c_str()) != 0) return 11;
      ::setenv("ZORV_TEST_LOG", (root_ / "calls.log").c_str(), 1);
      ::setenv("ZORV_TEST_FAIL", failing_runs.c_str(), 1);
      PosixProcessRunner runner;
      testing::RecordingLogger log;
      for (int i = 0; i < times; ++i) configure_tunnel_dns(runner, log);
      std::ofstream out(daemon_log);
      for (const std::string& line : log.lines()) out << line << "\n";
      return 0;
    });
    // Needed because a child that failed at unshare (10) or mount (11) leaves no daemon.log, which
    // would read as an empty log.
    EXPECT_EQ(code, 0);
    // Back outside the child, the path must not lead to the script. The exists checks come first
    // because equivalent throws when a file is missing.
    EXPECT_FALSE(std::filesystem::exists("/usr/bin/resolvectl") &&
                 std::filesystem::exists(root_ / "layer" / "resolvectl") &&
                 std::filesystem::equivalent("/usr/bin/resolvectl", root_ / "layer" / "resolvectl"));
    return read_lines(daemon_log);
  }

  std::vector<std::string> calls() { return read_lines(root_ / "calls.log"); }

  zorv::testing::TempRoot root_;
  // Written out as literals, in the form "$*" gives them, so a change to the interface name or DNS
  // address shows up here.
  const std::vector<std::string> three_runs_ = {"dns zorv-tun 172.19.0.2", "domain zorv-tun ~.",
                                                "default-route zorv-tun yes"};
};

TEST_F(StandInResolvectl, RunsTheThreeSettingsInOrder) {
  EXPECT_TRUE(run_with_stand_in("").empty());
  EXPECT_EQ(calls(), three_runs_);
}

TEST_F(StandInResolvectl, EachFailureIsLoggedAndTheNextRunStillHappens) {
  struct Case {
    std::string_view name;
    std::string failing;
    std::vector<std::string> want_log;
  };
  const Case cases[] = {
      {"first fails", "dns", {"resolvectl dns failed"}},
      {"last two fail", "domain default-route", {"resolvectl domain failed", "resolvectl default-route failed"}},
      {"all fail",
       "dns domain default-route",
       {"resolvectl dns failed", "resolvectl domain failed", "resolvectl default-route failed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run_with_stand_in(c.failing), c.want_log);
    // All three calls are expected in every case, even when the first one fails.
    EXPECT_EQ(calls(), three_runs_);
  }
}

TEST_F(StandInResolvectl, ARepeatedStartRepeatsTheRuns) {
  // Both starts happen in one child and share calls.log, so six lines are expected: the second
  // start must not skip settings already applied.
  EXPECT_TRUE(run_with_stand_in("", 2).empty());
  std::vector<std::string> twice = three_runs_;
  twice.insert(twice.end(), three_runs_.begin(), three_runs_.end());
  EXPECT_EQ(calls(), twice);
}

}  // namespace
}  // namespace zorv::helper
