// When a sing-box of 1.12 or later is installed, it must accept the standard-transport documents.
// The AmneziaWG and OpenVPN endpoints need the shipped build of sing-box, so they are not checked here.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json/json_text.hpp"
#include "mapper/map_envelope.hpp"

extern char** environ;

namespace zorv::mapper {
namespace {

namespace fs = std::filesystem;

// ZORV_SING_BOX wins over PATH and is taken as given; an empty value counts as unset. A path there
// that cannot be run leads to a skip, since the version call then fails.
std::optional<fs::path> find_sing_box() {
  if (const char* configured = std::getenv("ZORV_SING_BOX"); configured != nullptr && *configured != '\0') {
    return fs::path(configured);
  }
  const char* path = std::getenv("PATH");
  // A missing PATH becomes an empty stream, and the loop ends without a candidate.
  std::stringstream dirs(path == nullptr ? "" : path);
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const fs::path candidate = fs::path(dir) / "sing-box";
    if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

struct ProgramRun {
  // Stays -1 when the pipe or the spawn fails or a signal ends the program; a real exit status is
  // 0 to 255, so the two cannot be confused.
  int exit_status = -1;
  std::string output;
};

// Runs the program without a shell, stdout and stderr captured together.
ProgramRun run_program(const std::vector<std::string>& args) {
  ProgramRun run;
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  // The pointers borrow from args, which outlives the spawn call. The list must end with a null
  // pointer.
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so args[0] has to be a path to the program.
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  // Output is drained before waiting: a child that fills the pipe would block, and waiting for it
  // first would hang. The loop can reach end of file because the parent has closed its own write
  // end.
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    run.output.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  if (spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
  return run;
}

// "sing-box version 1.12.3 ..." gives true from 1.12 on.
bool is_at_least_1_12(const std::string& version_output) {
  int major = 0;
  int minor = 0;
  const auto at = version_output.find("version ");
  // The 8 is the length of "version ". For "1.12.3" the scan reads 1 and 12 and stops at the
  // second dot.
  if (at == std::string::npos || std::sscanf(version_output.c_str() + at + 8, "%d.%d", &major, &minor) != 2)
    return false;
  // Compared as numbers, so 1.9 is older than 1.12 and 2.0 is newer.
  return major > 1 || (major == 1 && minor >= 12);
}

TEST(SingBoxCheck, StandardTransportDocumentsPass) {
  const std::optional<fs::path> sing_box = find_sing_box();
  // The documents use features of sing-box 1.12; no such build installs on every machine.
  constexpr const char* kHowToRun =
      "install sing-box 1.12 or newer on PATH, or point ZORV_SING_BOX at one, then run "
      "`ctest -R SingBoxCheck` (or this test program with --gtest_filter=SingBoxCheck.*)";
  if (!sing_box) GTEST_SKIP() << "no sing-box found; " << kHowToRun;
  const ProgramRun version = run_program({sing_box->string(), "version"});
  if (version.exit_status != 0 || !is_at_least_1_12(version.output)) {
    GTEST_SKIP() << "sing-box older than 1.12 (" << version.output << "); " << kHowToRun;
  }

  // mkdtemp writes the chosen name over the X characters, so this must be a writable array, and
  // dir is taken from it afterwards.
  char dir_template[] = "/tmp/zorv-mapper-check-XXXXXX";
  ASSERT_NE(::mkdtemp(dir_template), nullptr);
  const fs::path dir = dir_template;
  for (const char* name :
       {"vless_reality", "vmess_ws", "trojan_grpc", "tuic", "hysteria2", "shadowsocks", "wireguard"}) {
    SCOPED_TRACE(name);
    std::ifstream in(std::string(ZORV_TESTDATA_DIR) + "/golden/" + name + ".payload.json");
    std::stringstream payload;
    payload << in.rdbuf();
    auto mapped = map_envelope(nlohmann::json::parse(payload.str()));
    ASSERT_TRUE(mapped.ok());
    const fs::path file = dir / (std::string(name) + ".json");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before sing-box reads it.
    std::ofstream(file) << zorv::json::to_json_text(*mapped);
    const ProgramRun check = run_program({sing_box->string(), "check", "-c", file.string()});
    EXPECT_EQ(check.exit_status, 0) << check.output;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zorv::mapper
