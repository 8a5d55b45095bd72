/*
 * Tests the two passes of a start's mapping: the recording pass that lists the names to look up,
 * and the full mapping that uses the answers. Two builders make the envelopes, one with a list of
 * remotes and one with a single server.
 */
#include "tunnel/start_mapping.hpp"

#include <gtest/gtest.h>

namespace zorv::helper {
namespace {

using mapper::MapperError;
using nlohmann::json;

json openvpn_with_remotes(const std::vector<std::string>& hosts) {
  json servers = json::array();
  for (const std::string& host : hosts) servers.push_back({{"server", host}, {"server_port", 1194}});
  return {{"transport", "OPENVPN"}, {"config", {{"endpoint", {{"servers", servers}}}}}};
}

json shadowsocks_at(const std::string& host) {
  return {{"transport", "SHADOWSOCKS"},
          {"config", {{"server", {{"host", host}, {"port", 8388}}}, {"method", "aes-256-gcm"}, {"password", "pw"}}}};
}

TEST(NamesToLookUp, OnlyNamesThatNeedTheResolverInMappingOrder) {
  struct Case {
    const char* name;
    json envelope;
    std::vector<std::string> want;
  };
  // In the first case six hosts give three names. The literal and the nip.io name already carry
  // their address, the empty host gives nothing, and " [b.example] " loses its spaces and
  // brackets. The repeated "a.example" is recorded twice, since the list is not deduplicated.
  const Case cases[] = {
      {"remotes: literals and wildcard names need none",
       openvpn_with_remotes({"203.0.113.1", "a.example", " [b.example] ", "1-2-3-4.nip.io", "a.example", ""}),
       {"a.example", "b.example", "a.example"}},
      {"one proxy server", shadowsocks_at("Proxy.Example"), {"Proxy.Example"}},
      {"a name with a NUL byte never resolves", shadowsocks_at(std::string("a\0b", 3)), {}},
      {"an envelope that does not map", json::object(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(names_to_look_up(c.envelope), c.want);
  }
}

TEST(MapStartEnvelope, AddressesComeFromTheLookUpsOfThisStart) {
  NameLookups lookups([](const std::string& name) {
    if (name == "good.example") return std::vector<IpAddress>{IpAddress::v4(203, 0, 113, 9)};
    return std::vector<IpAddress>{};
  });

  // A remote whose name has no answer is dropped, and the mapping succeeds with the one that is
  // left.
  auto remotes = map_start_envelope(openvpn_with_remotes({"bad.example", "good.example"}), lookups);
  ASSERT_TRUE(remotes.ok());
  EXPECT_EQ(remotes->at("endpoints").at(0).at("servers"),
            json::parse(R"([{"server":"203.0.113.9","server_port":1194}])"));

  // With no remote left, the mapping fails as unresolved.
  auto none = map_start_envelope(openvpn_with_remotes({"bad.example", "worse.example"}), lookups);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), MapperError::unresolved());

  auto proxy = map_start_envelope(shadowsocks_at("good.example"), lookups);
  ASSERT_TRUE(proxy.ok());
  EXPECT_EQ(proxy->at("outbounds").at(0).at("server"), "203.0.113.9");
}

}  // namespace
}  // namespace zorv::helper
