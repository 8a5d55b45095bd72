// "zorv-vpn-helper install" against tmpfs layers over /opt and /etc/systemd/system (in the test
// program's private mount namespace) and a stand-in systemctl first in PATH.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "daemon_harness.hpp"

namespace zorv::e2e {
namespace {

// Runs the install command to its end, then checks what it printed, which files and modes it left
// and which systemctl calls it made. The fixture lays empty file systems over both target
// directories, fills a source directory with the two programs and writes a shell script that logs
// its arguments. Tests go through install() and compare files and log afterwards. The log is
// appended to, so the calls of two runs in one test follow each other unless the test removes it.
constexpr const char* kUnitPath = "/etc/systemd/system/zorv-vpn-helper.service";
constexpr const char* kUnitText =
    "[Unit]\n"
    "Description=Zorv VPN tunnel helper\n"
    "After=network.target\n"
    "\n"
    "[Service]\n"
    "Type=simple\n"
    "ExecStart=/opt/zorv-vpn/zorv-vpn-helper serve\n"
    "Restart=on-failure\n"
    "RestartSec=2\n"
    "\n"
    "[Install]\n"
    "WantedBy=multi-user.target\n";

// A file that cannot be opened reads as an empty string, so an absent systemctl.log compares as no
// calls.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The mask drops the file type and keeps the permission, set-id and sticky bits: 0100755 becomes
// 0755.
mode_t mode_of(const std::filesystem::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

class InstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip returns from SetUp and the test body does not run, but TearDown still does; mounted_
    // tells it whether there are layers to detach.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for tmpfs layers in a private mount namespace";
    if (!std::filesystem::is_directory("/etc/systemd/system")) GTEST_SKIP() << "no /etc/systemd/system to layer over";
    ASSERT_EQ(::mount("tmpfs", "/opt", "tmpfs", 0, "mode=0755"), 0);
    ASSERT_EQ(::mount("tmpfs", "/etc/systemd/system", "tmpfs", 0, "mode=0755"), 0);
    mounted_ = true;
    std::filesystem::create_directories(source_);
    std::filesystem::copy_file(ZORV_HELPER_BINARY, source_ / "zorv-vpn-helper");
    std::filesystem::copy_file(ZORV_STAND_IN_BINARY, source_ / "sing-box");
    std::filesystem::create_directories(root_ / "bin");
    // The script logs before it checks for a failure, so the call that fails is in the log too.
    std::ofstream(root_ / "bin" / "systemctl") << "#!/bin/sh\n"
                                                  "echo \"$*\" >> \"$ZORV_SYSTEMCTL_LOG\"\n"
                                                  "[ \"$1\" = \"$ZORV_SYSTEMCTL_FAIL\" ] && exit 1\n"
                                                  "exit 0\n";
    ::chmod((root_ / "bin" / "systemctl").c_str(), 0755);
  }

  void TearDown() override {
    if (!mounted_) return;
    ::umount2("/etc/systemd/system", MNT_DETACH);
    ::umount2("/opt", MNT_DETACH);
  }

  // The argument failing names the systemctl verb that exits with 1; an empty one matches no verb.
  // The script's directory leads PATH, so a look-up of systemctl finds it before the real one.
  ProgramRun install(const std::vector<std::string>& args, const std::string& failing = "",
                     const std::string& program = ZORV_HELPER_BINARY) {
    std::vector<std::string> argv = {program, "install"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv,
                       {"PATH=" + (root_ / "bin").string() + ":/usr/sbin:/usr/bin:/sbin:/bin",
                        "ZORV_SYSTEMCTL_LOG=" + (root_ / "systemctl.log").string(), "ZORV_SYSTEMCTL_FAIL=" + failing});
  }

  std::string systemctl_calls() const { return read_file(root_ / "systemctl.log"); }

  testing::TempRoot root_;
  // Initialised from root_, so it must stay declared after it.
  std::filesystem::path source_ = root_ / "source";
  bool mounted_ = false;
};

TEST_F(InstallerTest, InstallsBothProgramsAndTheExactUnitThenRestartsTheService) {
  std::filesystem::create_directories("/opt/zorv-vpn");
  ::chmod("/opt/zorv-vpn", 0700);
  std::ofstream("/opt/zorv-vpn/.sing-box.new") << "left by a failed run";
  std::ofstream(kUnitPath) << "[Unit]\nDescription=something else\n";

  const ProgramRun run = install({source_.string()});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out, "installed\n");
  EXPECT_EQ(mode_of("/opt/zorv-vpn"), 0755);
  for (const char* name : {"zorv-vpn-helper", "sing-box"}) {
    SCOPED_TRACE(name);
    const std::filesystem::path installed = std::filesystem::path("/opt/zorv-vpn") / name;
    EXPECT_EQ(mode_of(installed), 0755);
    EXPECT_TRUE(read_file(installed) == read_file(source_ / name));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path("/opt/zorv-vpn") / ("." + std::string(name) + ".new")));
  }
  EXPECT_EQ(read_file(kUnitPath), kUnitText);
  // Pins the length independently of kUnitText, so an edit that changes the length has to be made
  // in both places.
  EXPECT_EQ(read_file(kUnitPath).size(), 202u);
  EXPECT_EQ(systemctl_calls(), "daemon-reload\nenable zorv-vpn-helper.service\nrestart zorv-vpn-helper.service\n");
}

TEST_F(InstallerTest, TheInstalledProgramReinstallsFromItsOwnDirectory) {
  ASSERT_EQ(install({source_.string()}).exit_status, 0);
  // Without a directory argument the installed files are source and target at once, so a copy that
  // emptied its target first would lose the program.
  const ProgramRun again = install({}, "", "/opt/zorv-vpn/zorv-vpn-helper");
  EXPECT_EQ(again.exit_status, 0) << again.err;
  EXPECT_EQ(again.out, "installed\n");
  EXPECT_TRUE(read_file("/opt/zorv-vpn/zorv-vpn-helper") == read_file(source_ / "zorv-vpn-helper"));
  EXPECT_EQ(read_file(kUnitPath), kUnitText);
  EXPECT_EQ(systemctl_calls(),
            "daemon-reload\nenable zorv-vpn-helper.service\nrestart zorv-vpn-helper.service\n"
            "daemon-reload\nenable zorv-vpn-helper.service\nrestart zorv-vpn-helper.service\n");
}

TEST_F(InstallerTest, TheFirstFailureEndsTheRunWithNothingUndone) {
  // The enable call is logged and fails, so restart is never reached, yet the unit written before
  // it stays.
  const ProgramRun refused = install({source_.string()}, "enable");
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_EQ(refused.err, "install failed: systemctl enable failed\n");
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(systemctl_calls(), "daemon-reload\nenable zorv-vpn-helper.service\n");
  EXPECT_EQ(read_file(kUnitPath), kUnitText);
  EXPECT_EQ(mode_of(kUnitPath), 0644);

  // Clears the first run's traces, so the checks below show that a missing sing-box ends the run
  // before the unit is written or systemctl is called.
  std::filesystem::remove(kUnitPath);
  std::filesystem::remove(source_ / "sing-box");
  std::filesystem::remove(root_ / "systemctl.log");
  const ProgramRun missing = install({source_.string()});
  EXPECT_EQ(missing.exit_status, 1);
  EXPECT_EQ(missing.err, "install failed: No such file or directory (os error 2)\n");
  EXPECT_TRUE(std::filesystem::exists("/opt/zorv-vpn/zorv-vpn-helper"));
  EXPECT_FALSE(std::filesystem::exists(kUnitPath));
  EXPECT_FALSE(std::filesystem::exists(root_ / "systemctl.log"));
}

}  // namespace
}  // namespace zorv::e2e
