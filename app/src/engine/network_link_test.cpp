#include "engine/network_link.hpp"

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "testing/temp_root.hpp"

namespace zorv::engine {
namespace {

constexpr std::string_view kRouteHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
constexpr std::string_view kArpHeader =
    "IP address       HW type     Flags       HW address            Mask     Device\n";

std::string route(std::string_view iface, std::string_view gateway, std::string_view metric,
                  std::string_view mask = "00000000", std::string_view destination = "00000000") {
  return std::string(iface) + "\t" + std::string(destination) + "\t" + std::string(gateway) + "\t0003\t0\t0\t" +
         std::string(metric) + "\t" + std::string(mask) + "\t0\t0\t0\n";
}

std::string arp(std::string_view ip, std::string_view hardware) {
  return std::string(ip) + "      0x1         0x2         " + std::string(hardware) + "     *        eth0\n";
}

// A fixture /proc and /sys under a temp root.
class NetworkTree {
 public:
  const sys::SystemPaths& paths() const { return paths_; }

  void write(const std::filesystem::path& path, std::string_view text) const {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream{path, std::ios::binary} << text;
  }
  void routes(std::string_view rows) const {
    write(paths_.proc_net_route, std::string(kRouteHeader) + std::string(rows));
  }
  void neighbours(std::string_view rows) const {
    write(paths_.proc_net_arp, std::string(kArpHeader) + std::string(rows));
  }
  void operstate(std::string_view iface, std::string_view text) const {
    write(paths_.sys_class_net / iface / "operstate", text);
  }
  void entry(std::string_view iface, std::string_view name) const {
    std::filesystem::create_directories(paths_.sys_class_net / iface / name);
  }

 private:
  zorv::testing::TempRoot root_;
  sys::SystemPaths paths_ = sys::SystemPaths::under(root_.path());
};

TEST(ReadDefaultRoute, ChoosesTheLowestMetricOutsideTheTunnel) {
  struct Case {
    const char* name;
    std::string rows;
    std::optional<DefaultRoute> want;
  };
  const DefaultRoute eth0{"eth0", "192.168.1.1"};
  const Case cases[] = {
      {"lower metric wins over an earlier line", route("wlan0", "0101A8C0", "600") + route("eth0", "0101A8C0", "100"),
       eth0},
      {"the first of equal metrics", route("eth0", "0101A8C0", "100") + route("wlan0", "0201A8C0", "100"), eth0},
      {"the tunnel is passed over", route("zorv-tun", "0100000A", "0") + route("eth0", "0101A8C0", "100"), eth0},
      {"only the tunnel", route("zorv-tun", "0100000A", "0"), std::nullopt},
      {"a mask other than zero", route("eth0", "0101A8C0", "100", "00FFFFFF"), std::nullopt},
      {"another destination", route("eth0", "0101A8C0", "100", "00000000", "0001A8C0"), std::nullopt},
      {"an unreadable metric ranks last", route("wlan0", "0201A8C0", "x") + route("eth0", "0101A8C0", "4294967294"),
       eth0},
      {"an unreadable metric is kept alone", route("eth0", "0101A8C0", "-1"), eth0},
      {"a plus sign and lower-case hex", route("eth0", "+0101a8c0", "+64"), eth0},
      {"zero gateway", route("ppp0", "00000000", "0"), DefaultRoute{"ppp0", "0.0.0.0"}},
      {"an unreadable gateway ends the reading", route("eth0", "0101A8C0", "1") + route("wlan0", "0x01", "5"),
       std::nullopt},
      {"short lines are skipped", "eth0\t00000000\t0101A8C0\t0003\n" + route("wlan0", "0201A8C0", "600"),
       DefaultRoute{"wlan0", "192.168.1.2"}},
      {"header only", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NetworkTree tree;
    tree.routes(c.rows);
    EXPECT_EQ(read_default_route(tree.paths()), c.want);
  }
  EXPECT_EQ(read_default_route(NetworkTree{}.paths()), std::nullopt) << "no route file";
}

// A metric reads as 32-bit unsigned decimal with one optional "+"; any other text ranks last. The
// first route carries the metric under test, the second one just below the unreadable rank, so
// the first stays only when its metric reads.
TEST(ReadDefaultRoute, MetricIsUnsignedDecimalWithinThirtyTwoBits) {
  struct Case {
    const char* metric;
    bool reads;
  };
  const Case cases[] = {
      {"0", true},          {"0100", true},        {"+7", true},
      {"4294967294", true}, {"4294967296", false}, {"18446744073709551616", false},
      {"++7", false},       {"+", false},          {"-0", false},
      {"7x", false},        {"0x7", false},        {"1e3", false},
      {"a", false},
  };
  const DefaultRoute first{"wlan0", "192.168.1.2"};
  const DefaultRoute second{"eth0", "192.168.1.1"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.metric);
    NetworkTree tree;
    tree.routes(route("wlan0", "0201A8C0", c.metric) + route("eth0", "0101A8C0", "4294967294"));
    EXPECT_EQ(read_default_route(tree.paths()), c.reads ? first : second);
  }
}

TEST(ReadLinkState, DownOnlyForTheThreeStatesOrNoRoute) {
  struct Case {
    const char* name;
    std::optional<std::string_view> operstate;  // absent: no file
    bool want;
  };
  const Case cases[] = {
      {"up", "up\n", true},
      {"down with a newline", "down\n", false},
      {"notpresent", "notpresent", false},
      {"lowerlayerdown", " lowerlayerdown \n", false},
      {"unknown", "unknown\n", true},
      {"dormant", "dormant\n", true},
      {"empty", "", true},
      {"other case", "Down\n", true},
      {"unreadable", std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NetworkTree tree;
    tree.routes(route("eth0", "0101A8C0", "100"));
    if (c.operstate) tree.operstate("eth0", *c.operstate);
    EXPECT_EQ(read_link_state(tree.paths()), c.want);
  }
  NetworkTree tunnel_only;
  tunnel_only.routes(route("zorv-tun", "0100000A", "0"));
  EXPECT_FALSE(read_link_state(tunnel_only.paths()));
}

TEST(DetectNetworkProfile, KindFollowsTheInterface) {
  struct Case {
    const char* name;
    std::string_view iface;
    std::optional<std::string_view> entry;  // a "wireless" or "phy80211" entry in its directory
    store::NetworkType want;
  };
  const Case cases[] = {
      {"wireless entry", "wlp3s0", "wireless", store::NetworkType::kWifi},
      {"phy80211 entry", "wlan0", "phy80211", store::NetworkType::kWifi},
      {"wireless entry wins over the name", "eth0", "wireless", store::NetworkType::kWifi},
      {"wl name without an entry", "wlp3s0", std::nullopt, store::NetworkType::kOther},
      {"wwan", "wwan0", std::nullopt, store::NetworkType::kCellular},
      {"usb tethering", "usb0", std::nullopt, store::NetworkType::kCellular},
      {"en", "enp0s31f6", std::nullopt, store::NetworkType::kEthernet},
      {"eth", "eth1", std::nullopt, store::NetworkType::kEthernet},
      {"one letter", "e", std::nullopt, store::NetworkType::kOther},
  };
  const store::DerivedKey key{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NetworkTree tree;
    tree.routes(route(c.iface, "0101A8C0", "100"));
    if (c.entry) tree.entry(c.iface, *c.entry);
    EXPECT_EQ(detect_network_profile(tree.paths(), key).network_type, c.want);
  }
}

TEST(DetectNetworkProfile, IdHashesTheKeyAndTheGatewayHardware) {
  struct Case {
    const char* name;
    std::string routes;
    std::optional<std::string> neighbours;  // absent: no table
    std::string_view want_id;               // SHA-256 of 32 zero bytes and the message named
  };
  const std::string eth0 = route("eth0", "0101A8C0", "100");
  const Case cases[] = {
      {"Ethernet|a4:2b:b0:11:22:33, letters lowered", eth0, arp("192.168.1.1", "A4:2B:B0:11:22:33"),
       "bded6f64cf60acea457ebb4ebfda5fa7a9364162784ebf15693652fb3849a288"},
      {"an incomplete entry is passed over", eth0,
       arp("192.168.1.1", "00:00:00:00:00:00") + arp("192.168.1.10", "ff:ff:ff:ff:ff:ff") +
           arp("192.168.1.1", "a4:2b:b0:11:22:33"),
       "bded6f64cf60acea457ebb4ebfda5fa7a9364162784ebf15693652fb3849a288"},
      {"Ethernet|192.168.1.1 without an entry", eth0, arp("192.168.1.10", "a4:2b:b0:11:22:33"),
       "4ef230a99b58d9a68953eb63e5fe128428c411c2cb56f4ce0c68e89fb74fad3b"},
      {"Ethernet|192.168.1.1 without a table", eth0, std::nullopt,
       "4ef230a99b58d9a68953eb63e5fe128428c411c2cb56f4ce0c68e89fb74fad3b"},
      {"Other|0.0.0.0 without a route", "", std::nullopt,
       "653eed1a592019ecc37b0ce77cbb5ae6bdc9991593124ebf571237ee02e17657"},
  };
  const store::DerivedKey key{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NetworkTree tree;
    tree.routes(c.routes);
    if (c.neighbours) tree.neighbours(*c.neighbours);
    EXPECT_EQ(detect_network_profile(tree.paths(), key).id, c.want_id);
  }
}

TEST(DetectNetworkProfile, SameNetworkAndKeySameIdAnotherKeyAnother) {
  NetworkTree tree;
  tree.routes(route("wlan0", "0101A8C0", "600"));
  tree.entry("wlan0", "wireless");
  tree.neighbours(arp("192.168.1.1", "a4:2b:b0:11:22:33"));
  const NetworkProfile wifi = detect_network_profile(tree.paths(), store::DerivedKey{});
  EXPECT_EQ(wifi, (NetworkProfile{"cca221686fc2099e01c7777293173996a25282e87eb9dd4e1765c42f20f03e25",
                                  store::NetworkType::kWifi}));
  EXPECT_EQ(detect_network_profile(tree.paths(), store::DerivedKey{}), wifi);

  store::VaultKey one;
  store::VaultKey other;
  other.bytes[0] = 1;
  const auto first = detect_network_profile(tree.paths(), one);
  const auto again = detect_network_profile(tree.paths(), one);
  const auto second = detect_network_profile(tree.paths(), other);
  ASSERT_TRUE(first && again && second);
  EXPECT_EQ(first->id, again->id);
  EXPECT_NE(first->id, second->id);
  EXPECT_NE(first->id, wifi.id) << "the vault key is not used directly";
  EXPECT_EQ(first->network_type, store::NetworkType::kWifi);
}

}  // namespace
}  // namespace zorv::engine
