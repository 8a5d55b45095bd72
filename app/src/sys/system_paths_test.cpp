#include "sys/system_paths.hpp"

#include <gtest/gtest.h>

#include "sys/testing/fake_environment.hpp"

namespace zorv::sys {
namespace {

TEST(SystemPaths, UnderARootKeepsTheLayout) {
  const SystemPaths standard = SystemPaths::standard(testing::FakeEnvironment{});
  const SystemPaths under = SystemPaths::under("/tmp/root");

  EXPECT_EQ(standard.proc_net_route, "/proc/net/route");
  EXPECT_EQ(standard.helper_socket, "/run/zorv-vpn/helper.sock");
  EXPECT_EQ(under.proc_net_route, "/tmp/root/proc/net/route");
  EXPECT_EQ(under.proc_net_arp, "/tmp/root/proc/net/arp");
  EXPECT_EQ(under.sys_class_net, "/tmp/root/sys/class/net");
  EXPECT_EQ(under.os_release, "/tmp/root/etc/os-release");
  EXPECT_EQ(under.helper_socket, "/tmp/root/run/zorv-vpn/helper.sock");
  EXPECT_EQ(under.cache_home, "/tmp/root/cache");
}

TEST(ChooseCacheHome, FirstUsableSource) {
  struct Case {
    const char* name;
    const char* xdg;
    const char* home;
    const char* account_home;
    const char* want;
  };
  const Case cases[] = {
      {"absolute variable", "/x/cache", "/home/u", "/pw", "/x/cache"},
      {"relative variable ignored", "rel", "/home/u", "/pw", "/home/u/.cache"},
      {"empty HOME falls to the account", nullptr, "", "/pw", "/pw/.cache"},
      {"no home: no cache rather than a shared folder", nullptr, nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeEnvironment environment;
    if (c.xdg) environment.set("XDG_CACHE_HOME", c.xdg);
    if (c.home) environment.set("HOME", c.home);
    if (c.account_home) environment.home_in_password_database = c.account_home;
    const auto want = c.want ? std::optional<std::filesystem::path>{c.want} : std::nullopt;
    EXPECT_EQ(choose_cache_home(environment), want);
  }
}

}  // namespace
}  // namespace zorv::sys
