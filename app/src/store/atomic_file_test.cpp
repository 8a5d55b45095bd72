#include "store/atomic_file.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "store/store_test_support.hpp"
#include "testing/temp_root.hpp"

namespace zorv::store {
namespace {

namespace fs = std::filesystem;
using testing::read_all;

void write_plain(const fs::path& p, const std::string& bytes, mode_t mode) {
  std::ofstream{p, std::ios::binary} << bytes;
  ::chmod(p.c_str(), mode);
}

mode_t mode_of(const fs::path& p) {
  struct stat info {};
  EXPECT_EQ(::lstat(p.c_str(), &info), 0) << p;
  return info.st_mode & 07777;
}

TEST(TemporaryPath, ReplacesTheExtensionOrAppendsOne) {
  struct Case {
    const char* target;
    const char* want;
  };
  const Case cases[] = {
      {"/d/store.json", "/d/store.tmp"}, {"/d/vault.key", "/d/vault.tmp"}, {"/d/device-id", "/d/device-id.tmp"},
      {"/d/a.b.c", "/d/a.b.tmp"},        {"/d/.hidden", "/d/.hidden.tmp"}, {"/d/.hidden.json", "/d/.hidden.tmp"},
      {"rel.json", "rel.tmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(temporary_path_for(c.target), fs::path{c.want});
  }
}

TEST(WriteFileAtomically, ReplacesTheTargetAndRemovesTheTemporaryFile) {
  zorv::testing::TempRoot root;
  write_plain(root / "store.json", "old", 0600);
  ASSERT_TRUE(write_file_atomically(root / "store.json", "new contents").ok());
  EXPECT_EQ(read_all(root / "store.json"), "new contents");
  EXPECT_FALSE(fs::exists(root / "store.tmp"));

  ASSERT_TRUE(write_file_atomically(root / "store.json", "").ok());
  EXPECT_TRUE(fs::exists(root / "store.json"));
  EXPECT_EQ(read_all(root / "store.json"), "");
}

TEST(WriteFileAtomically, ResultIs0600EvenOverAWorldReadableLeftOver) {
  zorv::testing::TempRoot root;
  write_plain(root / "vault.tmp", "stale bytes that are longer", 0644);
  mode_t old_umask = ::umask(0);
  auto r = write_file_atomically(root / "vault.key", "key");
  ::umask(old_umask);
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(mode_of(root / "vault.key"), 0600u);
  EXPECT_EQ(read_all(root / "vault.key"), "key");
}

TEST(WriteFileAtomically, FailedRenameKeepsTargetAndLeavesTemporaryWith0600) {
  zorv::testing::TempRoot root;
  fs::create_directory(root / "store.json");
  write_plain(root / "store.json" / "inside", "x", 0600);
  write_plain(root / "store.tmp", "previous", 0644);

  auto r = write_file_atomically(root / "store.json", "new bytes");
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error() == std::errc::is_a_directory || r.error() == std::errc::directory_not_empty)
      << r.error().message();
  EXPECT_TRUE(fs::is_directory(root / "store.json"));
  EXPECT_EQ(read_all(root / "store.json" / "inside"), "x");
  EXPECT_EQ(read_all(root / "store.tmp"), "new bytes");
  EXPECT_EQ(mode_of(root / "store.tmp"), 0600u);
}

TEST(WriteFileAtomically, RefusesALinkInPlaceOfTheTemporaryFile) {
  zorv::testing::TempRoot root;
  write_plain(root / "elsewhere", "untouched", 0644);
  fs::create_symlink(root / "elsewhere", root / "vault.tmp");

  auto r = write_file_atomically(root / "vault.key", "secret");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), std::errc::too_many_symbolic_link_levels);
  EXPECT_EQ(read_all(root / "elsewhere"), "untouched");
  EXPECT_EQ(mode_of(root / "elsewhere"), 0644u);
  EXPECT_FALSE(fs::exists(root / "vault.key"));
}

TEST(WriteFileAtomically, OpenFailuresAreReturned) {
  zorv::testing::TempRoot root;
  auto missing_dir = write_file_atomically(root / "no-such-dir/store.json", "x");
  ASSERT_FALSE(missing_dir.ok());
  EXPECT_EQ(missing_dir.error(), std::errc::no_such_file_or_directory);

  std::string with_zero = (root / "store").string();
  with_zero += '\0';
  with_zero += ".json";
  auto zero = write_file_atomically(fs::path{with_zero}, "x");
  ASSERT_FALSE(zero.ok());
  EXPECT_FALSE(fs::exists(root / "store"));
}

// A tiny tmpfs mounted in a private mount namespace of a child process runs out of space.
TEST(WriteFileAtomically, FullDiskReturnsNoSpaceAndKeepsTheTarget) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a tmpfs in a private mount namespace";
  zorv::testing::TempRoot root;
  const fs::path mnt = root / "mnt";
  fs::create_directory(mnt);

  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::unshare(CLONE_NEWNS) != 0) ::_exit(10);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(11);
    if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=16k") != 0) ::_exit(12);
    { std::ofstream{mnt / "store.json"} << "old"; }
    auto r = write_file_atomically(mnt / "store.json", std::string(256 * 1024, 'x'));
    if (r.ok()) ::_exit(20);
    if (r.error() != std::errc::no_space_on_device) ::_exit(21);
    if (read_all(mnt / "store.json") != "old") ::_exit(22);
    if (!fs::exists(mnt / "store.tmp")) ::_exit(23);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10-12: namespace set-up failed, 20: no error, 21: other error, "
                                       "22: target changed, 23: temporary file removed";
}

// The rename is made durable by flushing the directory, which is opened for it: in a directory that
// may be written but not read, that open fails after the rename, and the write says so.
TEST(WriteFileAtomically, TheDirectoryIsFlushedAfterTheRename) {
  zorv::testing::TempRoot root;
  const fs::path dir = root / "write-only";
  fs::create_directory(dir);
  write_plain(dir / "store.json", "old", 0600);
  ::chmod(root.path().c_str(), 0755);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Root reads any directory: the check runs as "nobody", who owns this one.
    if (::geteuid() == 0 &&
        (::chown(dir.c_str(), 65534, 65534) != 0 || ::chown((dir / "store.json").c_str(), 65534, 65534) != 0 ||
         ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(10);
    }
    if (::chmod(dir.c_str(), 0300) != 0) ::_exit(11);
    auto r = write_file_atomically(dir / "store.json", "new");
    if (r.ok()) ::_exit(20);
    if (r.error() != std::errc::permission_denied) ::_exit(21);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10-11: set-up failed, 20: no directory flush, 21: another error";
  ::chmod(dir.c_str(), 0755);
  EXPECT_EQ(read_all(dir / "store.json"), "new") << "the rename itself went through";
}

}  // namespace
}  // namespace zorv::store
