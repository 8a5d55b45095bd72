#include "sys/host_resolver.hpp"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "sys/in_child_test_support.hpp"
#include "testing/temp_root.hpp"

namespace zorv::helper {
namespace {

using mapper::MapperError;

IpAddress parse(std::string_view text) { return *mapper::parse_ip_literal(text); }

// Records the names it is asked for and answers from a fixed list.
struct RecordingLookup {
  std::vector<IpAddress> answer;
  std::vector<std::string> asked;
  NameLookup as_lookup() {
    return [this](const std::string& name) {
      asked.push_back(name);
      return answer;
    };
  }
};

TEST(ResolveServerHost, LiteralsAndWildcardNamesNeedNoLookUp) {
  struct Case {
    std::string_view name;
    std::string host;
    std::string_view want;
  };
  const Case cases[] = {
      {"bracketed IPv6 with spaces", " [2001:db8::5] ", "2001:db8::5"},
      {"doubly bracketed IPv4", "[[203.0.113.9]]", "203.0.113.9"},
      {"dashed, long suffix", "203-0-113-9.sslip.io", "203.0.113.9"},
      {"dashed, short suffix, capitals", "203-0-113-9.NIP.IO", "203.0.113.9"},
      {"dotted, long suffix, capitals", "203.0.113.9.SSLIP.IO", "203.0.113.9"},
      {"dotted, short suffix", "203.0.113.9.nip.io", "203.0.113.9"},
      {"leading zeros inside a wildcard name", "010-0-0-1.nip.io", "10.0.0.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingLookup lookup;
    auto resolved = resolve_server_host(c.host, lookup.as_lookup());
    ASSERT_TRUE(resolved);
    EXPECT_EQ(*resolved, parse(c.want));
    EXPECT_TRUE(lookup.asked.empty());
  }
}

TEST(ResolveServerHost, OtherNamesGoToTheResolverAsWritten) {
  struct Case {
    std::string_view name;
    std::string host;
    std::string want_asked;
  };
  const Case cases[] = {
      {"fifth dashed label", " Edge-203-0-113-9.SSLIP.io ", "Edge-203-0-113-9.SSLIP.io"},
      {"fifth dotted label", "[edge.203.0.113.9.nip.io]", "edge.203.0.113.9.nip.io"},
      {"label of 256", "203-0-113-256.nip.io", "203-0-113-256.nip.io"},
      {"label of four digits", "203-0-113-0009.nip.io", "203-0-113-0009.nip.io"},
      {"bare suffix", ".sslip.io", ".sslip.io"},
      {"ordinary name", "vpn.example.com", "vpn.example.com"},
      {"octet with a leading zero is no literal", "010.0.0.1", "010.0.0.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingLookup lookup{{parse("198.51.100.77")}, {}};
    auto resolved = resolve_server_host(c.host, lookup.as_lookup());
    ASSERT_TRUE(resolved);
    EXPECT_EQ(*resolved, parse("198.51.100.77"));
    EXPECT_EQ(lookup.asked, std::vector<std::string>{c.want_asked});
  }
}

TEST(ResolveServerHost, PrefersTheFirstIPv4Address) {
  RecordingLookup mixed{{parse("2001:db8::1"), parse("203.0.113.1"), parse("203.0.113.2")}, {}};
  EXPECT_EQ(*resolve_server_host("a.example", mixed.as_lookup()), parse("203.0.113.1"));
  RecordingLookup v6_only{{parse("2001:db8::1"), parse("2001:db8::2")}, {}};
  EXPECT_EQ(*resolve_server_host("a.example", v6_only.as_lookup()), parse("2001:db8::1"));
}

TEST(ResolveServerHost, Failures) {
  RecordingLookup none;
  for (std::string host : {"", " \t ", "[]", " [[]] "}) {
    SCOPED_TRACE(host);
    auto resolved = resolve_server_host(host, none.as_lookup());
    ASSERT_FALSE(resolved);
    EXPECT_EQ(resolved.error(), MapperError::invalid_field("server.host"));
  }
  auto unknown = resolve_server_host("nowhere.example", none.as_lookup());
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), MapperError::unresolved());

  RecordingLookup any{{parse("203.0.113.1")}, {}};
  auto with_nul = resolve_server_host(std::string("a\0b.example", 11), any.as_lookup());
  ASSERT_FALSE(with_nul);
  EXPECT_EQ(with_nul.error(), MapperError::unresolved());
  EXPECT_TRUE(any.asked.empty());
}

// The real system resolver in a child with its own network and mount namespaces: a hosts file,
// resolver configuration and name service switch of the test's own are bind-mounted over /etc,
// and no name server is reachable, so nothing leaves the machine.
TEST(ResolveServerHost, SystemResolverReadsTheHostsFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root for private namespaces";
  zorv::testing::TempRoot root;
  std::ofstream(root / "hosts") << "127.0.0.1 localhost\n"
                                   "2001:db8::10 dual.zorv.test\n"
                                   "203.0.113.10 dual.zorv.test\n"
                                   "2001:db8::20 six.zorv.test\n";
  std::ofstream(root / "resolv.conf") << "nameserver 127.0.0.1\noptions timeout:1 attempts:1\n";
  std::ofstream(root / "nsswitch.conf") << "hosts: files dns\n";

  const int code = testing::run_in_child([&]() -> int {
    if (::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0 || !testing::make_mounts_private()) return 10;
    for (const char* name : {"hosts", "resolv.conf", "nsswitch.conf"}) {
      const std::string target = std::string("/etc/") + name;
      if (::mount((root / name).c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) return 11;
    }
    if (!testing::sh("ip link set lo up")) return 12;
    auto dual = resolve_server_host("dual.zorv.test");
    if (!dual || *dual != parse("203.0.113.10")) return 13;
    auto six = resolve_server_host("[SIX.zorv.test]");
    if (!six || *six != parse("2001:db8::20")) return 14;
    auto missing = resolve_server_host("missing.zorv.test");
    if (missing || missing.error() != MapperError::unresolved()) return 15;
    const std::vector<IpAddress> looked_up = lookup_with_system_resolver("dual.zorv.test");
    if (looked_up.size() != 2) return 16;
    return 0;
  });
  EXPECT_EQ(code, 0) << "13 dual-stack name, 14 IPv6-only name, 15 unknown name, 16 the look-up gives every address";
}

}  // namespace
}  // namespace zorv::helper
