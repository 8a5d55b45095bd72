#include "sys/helper_installer.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "posix_process_runner.hpp"
#include "sys/testing/fake_environment.hpp"
#include "testing/temp_root.hpp"

namespace zorv::sys {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
  std::ifstream in{path};
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_program(const fs::path& path, const std::string& text, fs::perms mode) {
  fs::create_directories(path.parent_path());
  std::ofstream{path} << text;
  fs::permissions(path, mode);
}

// A stand-in pkexec first on PATH: it writes its arguments, the scratch directory's mode and the
// copies' modes and contents to a log, then exits with the status the test chose.
class HelperInstallerTest : public ::testing::Test {
 public:
  void SetUp() override {
    fs::create_directories(temp_dir());
    write_program(program_dir() / "zorv-vpn-helper", "daemon bytes",
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                      fs::perms::others_exec);
    write_program(program_dir() / "sing-box", "sing-box bytes", fs::perms::owner_all | fs::perms::group_read);
    set_pkexec_exit(0);
    const char* old_path = ::getenv("PATH");
    saved_path_ = old_path ? old_path : "";
    ::setenv("PATH", ((root_ / "bin").string() + ":" + saved_path_).c_str(), 1);
  }
  void TearDown() override { ::setenv("PATH", saved_path_.c_str(), 1); }

  void set_pkexec_exit(int status) {
    write_program(root_ / "bin/pkexec",
                  "#!/bin/sh\n"
                  "log=" +
                      log_path().string() +
                      "\n"
                      "printf '%s\\n' \"$@\" > \"$log\"\n"
                      "stat -c '%a' \"$3\" \"$3/zorv-vpn-helper\" \"$3/sing-box\" >> \"$log\"\n"
                      "cat \"$3/zorv-vpn-helper\" \"$3/sing-box\" >> \"$log\"\n"
                      "exit " +
                      std::to_string(status) + "\n",
                  fs::perms::owner_all);
  }

  fs::path mount_dir() const { return root_ / "mount"; }
  fs::path program_dir() const { return mount_dir() / "usr/lib/zorv-vpn"; }
  fs::path temp_dir() const { return root_ / "tmp"; }
  fs::path log_path() const { return root_ / "pkexec.log"; }
  bool temp_dir_is_empty() const { return fs::is_empty(temp_dir()); }

  Status install() {
    return run_helper_installer(mount_dir().string(), temp_dir().string(), runner_, (root_ / "bin/pkexec").string());
  }

  zorv::testing::TempRoot root_;
  PosixProcessRunner runner_;
  std::string saved_path_;
};

TEST_F(HelperInstallerTest, RunsTheCopiedDaemonThroughPkexecAndRemovesTheScratch) {
  ASSERT_TRUE(install().ok());

  std::istringstream log{read_text(log_path())};
  std::vector<std::string> lines;
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 7u);
  const fs::path scratch = fs::path{lines[2]};
  EXPECT_EQ(scratch.parent_path(), temp_dir());
  const std::string name = scratch.filename().string();
  ASSERT_EQ(name.size(), std::string_view{"zorv-vpn-install-"}.size() + 36);
  EXPECT_TRUE(name.starts_with("zorv-vpn-install-"));
  EXPECT_EQ(lines[0], (scratch / "zorv-vpn-helper").string());
  EXPECT_EQ(lines[1], "install");
  EXPECT_EQ(lines[3], "700");  // private, whatever the umask
  EXPECT_EQ(lines[4], "755");  // the copies keep their sources' modes
  EXPECT_EQ(lines[5], "740");
  EXPECT_EQ(lines[6], "daemon bytessing-box bytes");
  EXPECT_TRUE(temp_dir_is_empty());
}

TEST_F(HelperInstallerTest, FailuresAnswerTheirTextsAndLeaveNothingBehind) {
  struct Case {
    const char* name;
    std::function<void(HelperInstallerTest&)> arrange;
    std::string want_answer;
    bool want_pkexec_ran;
  };
  const Case cases[] = {
      {"pkexec dismissed", [](auto& t) { t.set_pkexec_exit(126); }, "INSTALL_CANCELLED", true},
      {"install failed as root", [](auto& t) { t.set_pkexec_exit(1); }, "INSTALL_CANCELLED", true},
      {"no sing-box", [](auto& t) { fs::remove(t.program_dir() / "sing-box"); },
       "sing-box: No such file or directory (os error 2)", false},
      {"no daemon", [](auto& t) { fs::remove(t.program_dir() / "zorv-vpn-helper"); },
       "zorv-vpn-helper: No such file or directory (os error 2)", false},
      {"no pkexec", [](auto& t) { fs::remove(t.root_ / "bin/pkexec"); }, "No such file or directory (os error 2)",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HelperInstallerTest& t = *this;
    set_pkexec_exit(0);
    write_program(program_dir() / "zorv-vpn-helper", "daemon bytes", fs::perms::owner_all);
    write_program(program_dir() / "sing-box", "sing-box bytes", fs::perms::owner_all);
    fs::remove(log_path());
    c.arrange(t);

    const Status installed = install();
    ASSERT_FALSE(installed.ok());
    EXPECT_EQ(installer_error_answer(installed.error()), c.want_answer);
    EXPECT_EQ(fs::exists(log_path()), c.want_pkexec_ran);
    EXPECT_TRUE(temp_dir_is_empty());
  }
}

// pkexec is run by its absolute path: one that PATH names first is never asked.
TEST_F(HelperInstallerTest, PkexecOnThePathIsNeverRun) {
  ASSERT_NE(kPkexecPath, (root_ / "bin/pkexec").string());
  EXPECT_TRUE(kPkexecPath.starts_with("/"));
  (void)run_helper_installer(mount_dir().string(), temp_dir().string(), runner_);
  EXPECT_FALSE(fs::exists(log_path()));
  EXPECT_TRUE(temp_dir_is_empty());
}

TEST_F(HelperInstallerTest, MissingTemporaryDirectoryIsTheSystemsText) {
  const Status installed = run_helper_installer(mount_dir().string(), (root_ / "absent").string(), runner_);
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installer_error_answer(installed.error()), "No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(log_path()));
}

TEST(HelperInstallerEnvironment, MountAndTemporaryDirectories) {
  struct Case {
    const char* name;
    std::optional<std::string> value;
    std::optional<std::string> want_mount;
    std::string want_temp;
  };
  const Case cases[] = {
      {"unset", std::nullopt, std::nullopt, "/tmp"},
      {"absolute", "/tmp/.mount_zorv", "/tmp/.mount_zorv", "/tmp/.mount_zorv"},
      {"empty", "", std::nullopt, "/tmp"},
      {"relative", "mount", std::nullopt, "/tmp"},
      {"not UTF-8", "/tmp/\xff", std::nullopt, "/tmp/\xff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sys::testing::FakeEnvironment environment;
    if (c.value) environment.set("APPDIR", *c.value).set("TMPDIR", *c.value);
    EXPECT_EQ(appimage_mount_dir(environment), c.want_mount);
    EXPECT_EQ(installer_temp_dir(environment), c.want_temp);
  }
}

}  // namespace
}  // namespace zorv::sys
