#include "counters/counter_table.hpp"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "counters/ip_literal_test_support.hpp"
#include "mapper/server_host.hpp"

namespace zorv::helper {
namespace {

using nlohmann::json;
using testing::parse;

TEST(ParseHostRouteAddress, CountsOnlyHostRoutesOfServers) {
  struct Case {
    std::string_view name;
    json element;
    std::optional<std::string_view> want;
  };
  const Case cases[] = {
      {"IPv4 host", "203.0.113.7/32", "203.0.113.7"},
      {"IPv6 host", "2001:db8::1/128", "2001:db8::1"},
      {"IPv6 host, long form", "2001:0db8:0:0:0:0:0:1/128", "2001:db8::1"},
      {"IPv4 range", "203.0.113.7/24", std::nullopt},
      {"IPv6 range", "2001:db8::1/64", std::nullopt},
      {"mapped IPv4 is IPv6", "::ffff:203.0.113.7/32", std::nullopt},
      {"IPv4 with /128", "203.0.113.7/128", std::nullopt},
      {"suffix with sign", "203.0.113.7/+32", std::nullopt},
      {"suffix with zero", "203.0.113.7/032", std::nullopt},
      {"second slash", "203.0.113.7/32/32", std::nullopt},
      {"no slash", "203.0.113.7", std::nullopt},
      {"name", "example.com/32", std::nullopt},
      {"leading zero octet", "010.0.0.1/32", std::nullopt},
      {"fixed private range", "10.0.0.0/8", std::nullopt},
      {"fixed IPv6 range", "fc00::/7", std::nullopt},
      {"infrastructure", json(mapper::infrastructure_host_route()), std::nullopt},
      {"number", 5, std::nullopt},
      {"null", nullptr, std::nullopt},
      {"array", json::array({"203.0.113.7/32"}), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<IpAddress> got = parse_host_route_address(c.element);
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      EXPECT_EQ(*got, parse(*c.want));
    }
  }
}

TEST(CollectCountedAddresses, KeepsDocumentOrderAndDuplicates) {
  const json document = json::parse(R"({"inbounds":[{"type":"tun","route_exclude_address":[
      "10.0.0.0/8","172.16.0.0/12","192.168.0.0/16","169.254.0.0/16","fc00::/7","fe80::/10",
      "203.0.113.7/32","2001:db8::1/128",7,"203.0.113.7/32","203.0.113.8/32"]},{"route_exclude_address":["1.1.1.1/32"]}]})");
  const std::vector<IpAddress> want = {parse("203.0.113.7"), parse("2001:db8::1"), parse("203.0.113.7"),
                                       parse("203.0.113.8")};
  EXPECT_EQ(collect_counted_addresses(document), want);
}

TEST(CollectCountedAddresses, WrongShapesGiveNothing) {
  for (const char* text : {R"([])", R"({})", R"({"inbounds":{}})", R"({"inbounds":[]})", R"({"inbounds":[5]})",
                           R"({"inbounds":[{"route_exclude_address":"203.0.113.7/32"}]})"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(collect_counted_addresses(json::parse(text)).empty());
  }
}

TEST(BuildCounterScript, ExactScriptWithBothFamilies) {
  const std::optional<std::string> script =
      build_counter_script({parse("203.0.113.7"), parse("2001:db8::1"), parse("203.0.113.8")});
  ASSERT_TRUE(script);
  EXPECT_EQ(*script,
            "table inet zorv_vpn_count {\n"
            "  chain out {\n"
            "    type filter hook output priority -150; policy accept;\n"
            "    ip daddr { 203.0.113.7, 203.0.113.8 } counter\n"
            "    ip6 daddr { 2001:db8::1 } counter\n"
            "  }\n"
            "  chain in {\n"
            "    type filter hook input priority -150; policy accept;\n"
            "    ip saddr { 203.0.113.7, 203.0.113.8 } counter\n"
            "    ip6 saddr { 2001:db8::1 } counter\n"
            "  }\n"
            "}\n");
}

TEST(BuildCounterScript, OneFamilyOrNone) {
  const std::string v6_only = *build_counter_script({parse("2001:db8:0::5")});
  EXPECT_NE(v6_only.find("    ip6 daddr { 2001:db8::5 } counter\n"), std::string::npos);
  EXPECT_NE(v6_only.find("    ip6 saddr { 2001:db8::5 } counter\n"), std::string::npos);
  EXPECT_EQ(v6_only.find(" ip "), std::string::npos);

  const std::string v4_only = *build_counter_script({parse("203.0.113.7")});
  EXPECT_NE(v4_only.find("    ip daddr { 203.0.113.7 } counter\n"), std::string::npos);
  EXPECT_EQ(v4_only.find("ip6"), std::string::npos);

  // A document with only the fixed excludes counts nothing and gets no table.
  const json fixed_only = json::parse(R"({"inbounds":[{"route_exclude_address":[
      "10.0.0.0/8","172.16.0.0/12","192.168.0.0/16","169.254.0.0/16","fc00::/7","fe80::/10"]}]})");
  EXPECT_EQ(build_counter_script(collect_counted_addresses(fixed_only)), std::nullopt);
}

std::string read_testdata(const std::string& name) {
  std::ifstream in(std::string(ZORV_TESTDATA_DIR) + "/" + name);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

TEST(SumCounterListing, RealListingSumsChainsOutAndIn) {
  const std::string listing = read_testdata("nft_listing.json");
  ASSERT_FALSE(listing.empty());
  EXPECT_EQ(sum_counter_listing(listing), (CounterPair{324, 1284}));
}

TEST(SumCounterListing, OnlyNonNegativeIntegerBytesOfOutAndInCount) {
  auto rule = [](std::string_view chain, std::string_view bytes) {
    return R"({"rule":{"chain":")" + std::string(chain) + R"(","expr":[{"match":{}},{"counter":{"packets":1,"bytes":)" +
           std::string(bytes) + "}}]}}";
  };
  struct Case {
    std::string_view name;
    std::string listing;
    std::optional<CounterPair> want;
  };
  const Case cases[] = {
      {"out and in", R"({"nftables":[)" + rule("out", "5") + "," + rule("in", "7") + "]}\n", CounterPair{7, 5}},
      {"other chain", R"({"nftables":[)" + rule("fwd", "5") + "]}", CounterPair{0, 0}},
      {"negative bytes", R"({"nftables":[)" + rule("out", "-1") + "]}", CounterPair{0, 0}},
      {"fractional bytes", R"({"nftables":[)" + rule("out", "1.5") + "]}", CounterPair{0, 0}},
      {"exponent bytes", R"({"nftables":[)" + rule("out", "1e3") + "]}", CounterPair{0, 0}},
      {"text bytes", R"({"nftables":[)" + rule("out", "\"5\"") + "]}", CounterPair{0, 0}},
      {"sums wrap", R"({"nftables":[)" + rule("in", "18446744073709551615") + "," + rule("in", "2") + "]}",
       CounterPair{1, 0}},
      {"odd elements passed over",
       R"({"nftables":[5,{"rule":5},{"rule":{"chain":"out","expr":{}}},{"rule":{"chain":"out","expr":[5,{"counter":5}]}},)" +
           rule("out", "3") + "]}",
       CounterPair{0, 3}},
      {"no nftables member", R"({"tables":[]})", std::nullopt},
      {"nftables not an array", R"({"nftables":{}})", std::nullopt},
      {"not an object", R"([])", std::nullopt},
      {"empty output", "", std::nullopt},
      {"trailing text", R"({"nftables":[]} x)", std::nullopt},
      {"trailing text after a NUL", std::string(R"({"nftables":[]})") + '\0' + "x", std::nullopt},
      {"too deep", R"({"nftables":[)" + std::string(126, '[') + std::string(126, ']') + "]}", std::nullopt},
      {"deep but allowed", R"({"nftables":[)" + std::string(125, '[') + std::string(125, ']') + "]}", CounterPair{}},
      {"brackets inside strings", R"({"nftables":[{"x":"[[[[\"{{{"}]})", CounterPair{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sum_counter_listing(c.listing), c.want);
  }
}

}  // namespace
}  // namespace zorv::helper
