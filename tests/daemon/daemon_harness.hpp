// Runs the real daemon as a child of the test (inside the test program's private namespaces) and
// talks to it over its real socket, as root or as another user.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "testing/temp_root.hpp"
#include "testing/wait_until.hpp"

namespace zorv::e2e {

inline constexpr const char* kSocketPath = "/run/zorv-vpn/helper.sock";
inline constexpr const char* kActiveConfig = "/run/zorv-vpn/active.json";

// One exchange on the daemon's socket; the reply line without its "\n", or "" when the daemon
// closed without one. With a uid, a forked child drops to that user (and group) first, so the
// daemon sees it in the peer credentials.
std::string exchange(const std::string& request_line, std::optional<uid_t> as_user = std::nullopt);
nlohmann::json ask(const std::string& request_line, std::optional<uid_t> as_user = std::nullopt);

// A start request for a Shadowsocks server at a literal address (no name look-up).
std::string start_line(const std::string& session, const std::string& server = "203.0.113.7");
inline const std::string kStatusLine = "{\"cmd\":\"status\"}\n";
inline const std::string kStopLine = "{\"cmd\":\"stop\"}\n";

// Runs a program to its end; its exit status (or 128 + signal) and what it wrote.
struct ProgramRun {
  int exit_status = -1;
  std::string out;
  std::string err;
};
ProgramRun run_program(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env = {});

using testing::wait_until;

// The daemon under test with a stand-in sing-box whose scenario is read from a file that the test
// rewrites before each start.
class DaemonTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts "<program> serve" and waits until it logs that it is listening (or ends); sing-box is the
  // stand-in through ZORV_SING_BOX unless override_sing_box is false. Its socket accepts before
  // then, while its mode is still being set.
  void start_daemon(const std::vector<std::string>& extra_env = {}, const std::string& program = ZORV_HELPER_BINARY,
                    bool override_sing_box = true);
  // The same with standard error a pipe whose reading end is closed once the daemon is listening, as
  // under a journal that went.
  void start_daemon_with_closed_stderr();
  bool daemon_is_alive() const;
  void set_scenario(const std::string& scenario);
  // Kills the daemon (it handles no signal of its own) and reaps it; its exit status.
  int stop_daemon();
  // Waits for a daemon that ends by itself.
  std::optional<int> wait_daemon_exit(std::chrono::milliseconds limit);

  std::vector<std::string> daemon_log() const;
  std::vector<std::string> events() const;
  // Pids of the stand-ins started so far, oldest first.
  std::vector<pid_t> stand_in_pids() const;
  std::string stand_in_config(pid_t pid) const;

  void launch_daemon(const std::vector<std::string>& extra_env, const std::string& program, bool override_sing_box,
                     int stderr_fd);
  // Whether the daemon has ended (it stays unreaped for wait_daemon_exit).
  bool daemon_has_ended() const;

  testing::TempRoot root_;
  std::filesystem::path stand_in_dir_;
  pid_t daemon_pid_ = -1;
};

}  // namespace zorv::e2e
