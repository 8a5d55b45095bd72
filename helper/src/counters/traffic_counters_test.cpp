/*
 * Checks two independent sources of tunnel byte counts: the nft table behind TrafficCounters and
 * the interface statistics files behind read_tun_counter. Cases that need no privileges use paths
 * that do not exist, /bin/false or a temp root in place of the system. The two root cases run in a
 * child that first moves into its own network namespace, so interfaces and tables stay off the
 * host. A child reports only through its exit code: 0 is success, and each failing step has its
 * own number.
 */
#include "counters/traffic_counters.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "counters/ip_literal_test_support.hpp"
#include "posix_process_runner.hpp"
#include "sys/in_child_test_support.hpp"
#include "sys/recording_logger_test_support.hpp"
#include "testing/temp_root.hpp"

namespace zorv::helper {
namespace {

using testing::make_mounts_private;
using testing::parse;
using testing::run_in_child;
using testing::sh;

// A macro rather than a function because GTEST_SKIP returns from the function it stands in; inside
// a helper, the test body would carry on.
#define SKIP_UNLESS_ROOT() \
  if (::geteuid() != 0) GTEST_SKIP() << "needs root for network namespaces"

TEST(TrafficCounters, WithoutNftEveryOperationIsSilent) {
  PosixProcessRunner runner;
  testing::RecordingLogger log;
  // The only candidate does not exist, so each operation must give up before running anything. The
  // log is checked last and so covers install, read and delete together.
  TrafficCounters counters(runner, log, {"/nonexistent/nft"});
  EXPECT_EQ(counters.find_nft(), std::nullopt);
  counters.install({parse("203.0.113.7")});
  EXPECT_EQ(counters.read(), std::nullopt);
  counters.delete_table();
  EXPECT_TRUE(log.lines().empty());
}

TEST(TrafficCounters, FailingNftIsLoggedOnceAndReadsNothing) {
  PosixProcessRunner runner;
  testing::RecordingLogger log;
  // The first path is missing, so the search must move on to /bin/false, which starts normally but
  // exits with 1. That reaches the "nft refused" path without needing nft.
  TrafficCounters counters(runner, log, {"/nonexistent/nft", "/bin/false"});
  EXPECT_EQ(counters.find_nft(), "/bin/false");
  counters.install({parse("203.0.113.7")});
  EXPECT_EQ(log.lines(), std::vector<std::string>{"traffic counters unavailable"});
  EXPECT_EQ(counters.read(), std::nullopt);
  // Only fixed excludes: no table, so nothing to refuse and nothing logged.
  log.clear();
  counters.install({});
  EXPECT_TRUE(log.lines().empty());
}

// A server at 203.0.113.7 behind a veth pair in a second namespace; the counters live in the first.
TEST(TrafficCounters, CountsTrafficToTheServerWithRealNft) {
  SKIP_UNLESS_ROOT();
  PosixProcessRunner probe_runner;
  testing::RecordingLogger probe_log;
  // Asked here, before the child starts, because the child can hand back only a number and could
  // not mark the test as skipped.
  if (!TrafficCounters(probe_runner, probe_log).find_nft()) GTEST_SKIP() << "nft is not installed";

  // Named namespaces are visible outside the child's network namespace and outlive it, so the pid
  // keeps parallel runs apart and every exit after set-up has to delete the name.
  const std::string peer = "zorv-count-" + std::to_string(::getpid());
  const int code = run_in_child([&]() -> int {
    // Must come before any ip or nft command: from here on zc0 and the counter table belong to a
    // namespace that goes away with the child.
    if (::unshare(CLONE_NEWNET) != 0) return 10;
    const bool ready = sh("ip link set lo up") && sh("ip netns add " + peer) &&
                       sh("ip link add zc0 type veth peer name zc1 netns " + peer) &&
                       sh("ip addr add 203.0.113.1/24 dev zc0 && ip link set zc0 up") &&
                       sh("ip -n " + peer + " addr add 203.0.113.7/24 dev zc1") &&
                       sh("ip -n " + peer + " link set zc1 up && ip -n " + peer + " link set lo up");
    if (!ready) {
      (void)std::system(("ip netns del " + peer + " 2>/dev/null").c_str());
      return 11;
    }
    PosixProcessRunner runner;
    testing::RecordingLogger log;
    TrafficCounters counters(runner, log);
    // Only IPv4 traffic follows; the IPv6 address is there so that nft must also accept a script
    // holding both families.
    counters.install({parse("203.0.113.7"), parse("2001:db8::7")});
    // From here failures are stored, not returned, so that the table and the peer namespace are
    // still removed. The first failure wins, since later checks run only while this is 0.
    int result = 0;
    // install returns nothing, so a logged line is the only sign that nft refused the script.
    if (!log.lines().empty()) result = 12;
    // Each refused connection is a SYN out and a RST back.
    for (int i = 0; i < 3 && result == 0; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in server{};
      server.sin_family = AF_INET;
      // Nothing listens on this port in the fresh peer namespace, so connect is refused at once;
      // its result does not matter, only the packets do.
      server.sin_port = htons(9);
      ::inet_pton(AF_INET, "203.0.113.7", &server.sin_addr);
      (void)::connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof server);
      ::close(fd);
    }
    const std::optional<CounterPair> counted = counters.read();
    if (result == 0 && (!counted || counted->received == 0 || counted->sent == 0)) {
      std::fprintf(stderr, "child: counted %s\n", counted ? "zero" : "nothing");
      result = 13;
    }
    counters.delete_table();
    // Deletion reports no outcome either, so it is proved by a read that finds no table.
    if (result == 0 && counters.read().has_value()) result = 14;
    (void)std::system(("ip netns del " + peer).c_str());
    return result;
  });
  EXPECT_EQ(code, 0) << "10 unshare, 11 set-up, 12 install logged, 13 no counts, 14 table left";
}

TEST(ReadTunCounter, ParsesTheStatisticsFile) {
  struct Case {
    std::string_view name;
    std::string content;
    std::optional<std::uint64_t> want;
  };
  // The two long numbers sit on either side of the 64-bit limit: 2^64 - 1 is accepted and 2^64 is
  // absent, not wrapped to 0 or clamped.
  const Case cases[] = {
      {"number and newline", "1234\n", 1234},
      {"plus sign and spaces", " +5 \n", 5},
      {"largest", "18446744073709551615", 18446744073709551615ull},
      {"too large", "18446744073709551616", std::nullopt},
      {"empty", "", std::nullopt},
      {"minus", "-1", std::nullopt},
      {"letters", "12a", std::nullopt},
      {"not UTF-8", "12\xFF", std::nullopt},
  };
  zorv::testing::TempRoot root;
  std::filesystem::create_directories(root / "zorv-tun" / "statistics");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Truncation keeps a longer earlier value from leaving its tail behind, and the temporary
    // stream closes at the end of the statement, so the content is on file before the read.
    std::ofstream(root / "zorv-tun" / "statistics" / "rx_bytes", std::ios::binary | std::ios::trunc) << c.content;
    EXPECT_EQ(read_tun_counter("rx_bytes", root.path()), c.want);
  }
  // No tx_bytes file was ever written: a missing file is absent, not a count of 0.
  EXPECT_EQ(read_tun_counter("tx_bytes", root.path()), std::nullopt);
}

// The checksum does not matter: the interface counts what it is handed before IP looks at it.
std::array<unsigned char, 28> udp_packet_to_host() {
  std::array<unsigned char, 28> packet{0x45, 0, 0,   28, 0, 0, 0,    0,    64, 17, 0, 0, 172, 19,
                                       0,    2, 172, 19, 0, 1, 0x30, 0x39, 0,  9,  0, 8, 0,   0};
  return packet;
}

TEST(ReadTunCounter, ReadsARealTunInterface) {
  SKIP_UNLESS_ROOT();
  const int code = run_in_child([]() -> int {
    if (::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) return 10;
    // A sysfs mount shows the network namespace it was mounted from, so the old /sys would not
    // list zorv-tun. Mounts are made private first so that the new one does not spread to the
    // host.
    if (!make_mounts_private() || ::mount("sysfs", "/sys", "sysfs", 0, nullptr) != 0) return 11;
    if (!sh("ip tuntap add dev zorv-tun mode tun")) return 12;
    const int tun = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    ifreq request{};
    std::strncpy(request.ifr_name, "zorv-tun", IFNAMSIZ - 1);
    // Without IFF_NO_PI every packet carries a 4-byte prefix, and the plain IP packets written and
    // read below would be misread.
    request.ifr_flags = IFF_TUN | IFF_NO_PI;
    if (tun < 0 || ::ioctl(tun, TUNSETIFF, &request) != 0) return 13;
    if (!sh("ip addr add 172.19.0.1/30 dev zorv-tun && ip link set zorv-tun up")) return 14;
    if (read_tun_counter("rx_bytes") != 0u) return 15;

    const auto packet = udp_packet_to_host();
    for (int i = 0; i < 3; ++i) {
      // Each write on a TUN descriptor is one packet, and the interface counts it as received,
      // hence rx_bytes.
      if (::write(tun, packet.data(), packet.size()) != static_cast<ssize_t>(packet.size())) return 16;
    }
    const int udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in far{};
    far.sin_family = AF_INET;
    far.sin_port = htons(9);
    ::inet_pton(AF_INET, "172.19.0.2", &far.sin_addr);
    if (::sendto(udp, "hello", 5, 0, reinterpret_cast<const sockaddr*>(&far), sizeof far) != 5) return 17;
    // The interface counts a sent packet when its reader takes it.
    pollfd ready{tun, POLLIN, 0};
    std::array<unsigned char, 2048> taken{};
    // 33 is 5 bytes of data plus 8 of UDP and 20 of IPv4 header. The 5 s limit turns a lost packet
    // into a failure instead of a hang.
    if (::poll(&ready, 1, 5000) != 1 || ::read(tun, taken.data(), taken.size()) < 33) return 20;

    const auto rx = read_tun_counter("rx_bytes");
    const auto tx = read_tun_counter("tx_bytes");
    // Three packets of 28 bytes must give exactly 84; an absent count fails too and is printed as
    // 0. The sent count gets only a lower bound, as the kernel may send packets of its own.
    if (rx != 3u * packet.size()) {
      std::fprintf(stderr, "child: rx %llu\n", rx ? static_cast<unsigned long long>(*rx) : 0ull);
      return 18;
    }
    if (!tx || *tx < 33) return 19;  // the 5-byte datagram with its UDP and IPv4 headers
    return 0;
  });
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace zorv::helper
