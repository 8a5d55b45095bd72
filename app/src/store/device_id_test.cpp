#include "store/device_id.hpp"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "store/data_dir.hpp"
#include "store/store_test_support.hpp"
#include "testing/temp_root.hpp"

namespace zorv::store {
namespace {

namespace fs = std::filesystem;
using testing::is_lower_hex_64;
using testing::read_all;

TEST(DeviceId, ValidStoredIdentifierIsUsedInLowerCaseAndTheFileKept) {
  const std::string upper(64, 'A');
  const std::string stored[] = {upper + "\n", " " + std::string(32, 'f') + std::string(32, '0') + " ",
                                "0123456789ABCDEFabcdef" + std::string(42, '9')};
  for (const std::string& text : stored) {
    SCOPED_TRACE(text);
    zorv::testing::TempRoot dir;
    std::ofstream{dir / kDeviceIdFileName} << text;
    const std::string id = load_device_id(dir.path()).value();
    EXPECT_TRUE(is_lower_hex_64(id)) << id;
    EXPECT_EQ(id, *parse_device_id(text));
    EXPECT_EQ(read_all(dir / kDeviceIdFileName), text);
  }
  EXPECT_EQ(parse_device_id(upper + "\n"), std::string(64, 'a'));
}

// A text that is no identifier is kept as device-id.invalid before the new one is written.
TEST(DeviceId, AnythingElseIsKeptAsideAndReplacedByANewIdentifier) {
  const std::string invalid[] = {std::string(63, 'a'),
                                 std::string(65, 'a'),
                                 std::string(63, 'a') + "g",
                                 "",
                                 std::string(32, 'a') + " " + std::string(31, 'a'),
                                 "\xff",
                                 std::string(5000, 'a')};
  for (const std::string& text : invalid) {
    SCOPED_TRACE(text.substr(0, 80));
    zorv::testing::TempRoot dir;
    std::ofstream{dir / kDeviceIdFileName} << text;
    const std::string id = load_device_id(dir.path()).value();
    EXPECT_TRUE(is_lower_hex_64(id)) << id;
    EXPECT_EQ(read_all(dir / kDeviceIdFileName), id);
    EXPECT_EQ(read_all(dir / kInvalidDeviceIdFileName), text);
    EXPECT_EQ(load_device_id(dir.path()).value(), id);
  }
}

// A device-id that exists but cannot be read may still be the identifier the service knows: the
// run gets a new identifier and the file stays as it is.
TEST(DeviceId, AFileThatCannotBeReadIsLeftAlone) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  const Case cases[] = {
      {"a directory", [](const fs::path& p) { fs::create_directory(p); }},
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zorv::testing::TempRoot dir;
    c.make(dir / kDeviceIdFileName);
    const auto type = fs::symlink_status(dir / kDeviceIdFileName).type();
    const std::string first = load_device_id(dir.path()).value();
    EXPECT_TRUE(is_lower_hex_64(first));
    EXPECT_NE(load_device_id(dir.path()).value(), first) << "nothing was written";
    EXPECT_EQ(fs::symlink_status(dir / kDeviceIdFileName).type(), type);
    EXPECT_FALSE(fs::exists(dir / kInvalidDeviceIdFileName));
  }
}

// Mode 000: the account that owns the data directory cannot read the file, but could replace it.
TEST(DeviceId, AnUnreadableIdentifierIsNotReplaced) {
  zorv::testing::TempRoot root;
  ::chmod(root.path().c_str(), 0755);
  const fs::path dir = root / "data";
  fs::create_directory(dir);
  const std::string kept(64, 'c');
  std::ofstream{dir / kDeviceIdFileName} << kept;
  ::chmod((dir / kDeviceIdFileName).c_str(), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Root reads any file: the load runs as "nobody", who owns the directory and the file.
    if (::geteuid() == 0 &&
        (::chown(dir.c_str(), 65534, 65534) != 0 || ::chown((dir / kDeviceIdFileName).c_str(), 65534, 65534) != 0 ||
         ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(10);
    }
    auto id = load_device_id(dir);
    ::_exit(id && is_lower_hex_64(*id) && *id != kept ? 0 : 20);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: set-up failed, 20: no new identifier for the run";
  ::chmod((dir / kDeviceIdFileName).c_str(), 0600);
  EXPECT_EQ(read_all(dir / kDeviceIdFileName), kept);
  EXPECT_FALSE(fs::exists(dir / kInvalidDeviceIdFileName));
}

TEST(DeviceId, MissingFileIsCreatedAndAFailedWriteIsIgnored) {
  zorv::testing::TempRoot dir;
  const std::string first = load_device_id(dir.path()).value();
  EXPECT_TRUE(is_lower_hex_64(first));
  EXPECT_EQ(read_all(dir / kDeviceIdFileName), first);

  const std::string unwritable = load_device_id(dir / "no-such-dir").value();
  EXPECT_TRUE(is_lower_hex_64(unwritable));
  EXPECT_NE(unwritable, first);
  EXPECT_FALSE(fs::exists(dir / "no-such-dir"));
}

}  // namespace
}  // namespace zorv::store
