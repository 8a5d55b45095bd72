/*
 * Runs the whole install against a temp tree, with a fake runner recording the systemctl calls,
 * then looks at the files left behind and the order of those calls. The failing cases also show
 * that a bad source program stops the install before systemctl is reached.
 */
#include "install/installer.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "testing/fake_process_runner.hpp"
#include "testing/temp_root.hpp"

namespace zorv::helper {
namespace {

namespace fs = std::filesystem;

// A missing file reads as an empty string, which still fails the comparisons below because the
// expected contents are not empty.
std::string read_all(const fs::path& path) {
  std::ifstream in{path, std::ios::binary};
  return {std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{}};
}

// A source directory as the AppImage's scratch copy holds it, and the install targets under a
// temp root; systemctl is a fake that always succeeds.
class InstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(source());
    std::ofstream{source() / "zorv-vpn-helper"} << "daemon bytes";
    std::ofstream{source() / "sing-box"} << "sing-box bytes";
  }
  fs::path source() const { return root_ / "scratch"; }
  // Neither opt nor zorv-vpn exists beforehand, so the install has to create both levels.
  InstallPaths paths() const { return {root_ / "opt/zorv-vpn", root_ / "zorv-vpn-helper.service"}; }
  Status install() { return install_helper(source(), runner_, paths()); }

  zorv::testing::TempRoot root_;
  zorv::testing::FakeProcessRunner runner_;
};

TEST_F(InstallerTest, CopiesBothProgramsAsExecutablesAndStartsTheService) {
  ASSERT_TRUE(install().ok());
  for (const char* name : {"zorv-vpn-helper", "sing-box"}) {
    SCOPED_TRACE(name);
    const fs::path installed = paths().target_dir / name;
    // The sources are created without execute bits, so 0755 can only come from the install,
    // whatever the umask.
    EXPECT_EQ(fs::status(installed).permissions(), static_cast<fs::perms>(0755));
    EXPECT_FALSE(fs::exists(paths().target_dir / (std::string(".") + name + ".new")));
  }
  EXPECT_EQ(read_all(paths().target_dir / "zorv-vpn-helper"), "daemon bytes");
  EXPECT_EQ(read_all(paths().target_dir / "sing-box"), "sing-box bytes");
  // The order matters: systemd must reload to see the new unit before enabling it, and restart
  // also starts a service that was not running.
  EXPECT_EQ(runner_.events(),
            (std::vector<std::string>{"run systemctl daemon-reload", "run systemctl enable zorv-vpn-helper.service",
                                      "run systemctl restart zorv-vpn-helper.service"}));
}

// The copies become root's programs, readable by all: a link in the source directory must not
// copy whatever it names, and a FIFO or a directory is no program.
TEST_F(InstallerTest, OnlyRegularFilesOpenedWithoutFollowingALinkAreInstalled) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> replace;
    std::string want_detail;
  };
  // The link fails in open itself, where O_NOFOLLOW gives ELOOP (40). The other two open and are
  // refused by the file type check; the FIFO has no writer, so a blocking open would hang here.
  const Case cases[] = {
      {"a link to a private file",
       [this](const fs::path& p) {
         std::ofstream{root_ / "private"} << "secret";
         fs::create_symlink(root_ / "private", p);
       },
       "Too many levels of symbolic links (os error 40)"},
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "sing-box is not a regular file"},
      {"a directory", [](const fs::path& p) { fs::create_directory(p); }, "sing-box is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // zorv-vpn-helper is copied before sing-box is refused, so each case leaves a partly filled
    // target to clear.
    fs::remove_all(paths().target_dir);
    fs::remove_all(root_ / "private");
    // remove_all deletes a link without touching what it names, which is why the private file is
    // removed separately.
    fs::remove_all(source() / "sing-box");
    c.replace(source() / "sing-box");

    const Status installed = install();
    ASSERT_FALSE(installed.ok());
    EXPECT_EQ(installed.error().detail, c.want_detail);
    // symlink_status does not follow links, so even a dangling link left under the real name would
    // be noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(paths().target_dir / "sing-box")));
    EXPECT_TRUE(runner_.events().empty());
  }
}

}  // namespace
}  // namespace zorv::helper
