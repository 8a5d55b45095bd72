#include "store/data_dir.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "sys/testing/fake_environment.hpp"
#include "testing/temp_root.hpp"

namespace zorv::store {
namespace {

namespace fs = std::filesystem;

// Sets or unsets one environment variable for the life of the object.
class EnvOverride {
 public:
  EnvOverride(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~EnvOverride() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

mode_t dir_mode_of(const fs::path& p) {
  struct stat info {};
  EXPECT_EQ(::stat(p.c_str(), &info), 0) << p;
  return info.st_mode & 07777;
}

TEST(ChooseDataDir, PicksTheFirstUsableBase) {
  struct Case {
    const char* name;
    std::optional<std::string> xdg, home, account_home;
    const char* want;
  };
  const Case cases[] = {
      {"absolute xdg", "/x/data", "/home/u", "/pw", "/x/data/zorv-vpn"},
      {"relative xdg ignored", "rel/data", "/home/u", "/pw", "/home/u/.local/share/zorv-vpn"},
      {"empty xdg ignored", "", "/home/u", "/pw", "/home/u/.local/share/zorv-vpn"},
      {"empty home falls to the account", std::nullopt, "", "/pw", "/pw/.local/share/zorv-vpn"},
      {"unset home falls to the account", std::nullopt, std::nullopt, "/pw", "/pw/.local/share/zorv-vpn"},
      {"no home at all", std::nullopt, "", std::nullopt, "./zorv-vpn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sys::testing::FakeEnvironment environment;
    if (c.xdg) environment.set("XDG_DATA_HOME", *c.xdg);
    if (c.home) environment.set("HOME", *c.home);
    environment.home_in_password_database = c.account_home;
    EXPECT_EQ(choose_data_dir(environment), fs::path{c.want});
  }
}

TEST(ResolveDataDir, CreatesMissingDirectoryWith0700AndParentsUnderUmask) {
  zorv::testing::TempRoot root;
  EnvOverride xdg{"XDG_DATA_HOME", (root / "a/b").string()};
  mode_t old_umask = ::umask(022);
  fs::path dir = resolve_data_dir();
  ::umask(old_umask);

  EXPECT_EQ(dir, root / "a/b/zorv-vpn");
  EXPECT_EQ(dir_mode_of(dir), 0700u);
  EXPECT_EQ(dir_mode_of(root / "a/b"), 0755u);
}

TEST(ResolveDataDir, LeavesAnExistingPathAsItIs) {
  zorv::testing::TempRoot root;
  EnvOverride xdg{"XDG_DATA_HOME", root.path().string()};
  fs::create_directory(root / "zorv-vpn");
  ::chmod((root / "zorv-vpn").c_str(), 0755);
  EXPECT_EQ(resolve_data_dir(), root / "zorv-vpn");
  EXPECT_EQ(dir_mode_of(root / "zorv-vpn"), 0755u);
}

TEST(ResolveDataDir, RelativeXdgUsesHome) {
  zorv::testing::TempRoot root;
  EnvOverride xdg{"XDG_DATA_HOME", "relative/dir"};
  EnvOverride home{"HOME", root.path().string()};
  fs::path dir = resolve_data_dir();
  EXPECT_EQ(dir, root / ".local/share/zorv-vpn");
  EXPECT_TRUE(fs::is_directory(dir));
}

TEST(ResolveDataDir, ReturnsThePathWhenCreationFails) {
  zorv::testing::TempRoot root;
  // A plain file where a parent should be: creation fails, the path still comes back.
  std::FILE* f = std::fopen((root / "blocker").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EnvOverride xdg{"XDG_DATA_HOME", (root / "blocker/data").string()};
  EXPECT_EQ(resolve_data_dir(), root / "blocker/data/zorv-vpn");
}

}  // namespace
}  // namespace zorv::store
