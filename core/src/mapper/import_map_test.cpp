// Every payload the import writes must map: the import saver refuses what does not.
#include <gtest/gtest.h>

#include "import/import_config.hpp"
#include "mapper/map_envelope.hpp"
#include "mapper/mapper_test_support.hpp"

namespace zorv::mapper {
namespace {

using nlohmann::json;

struct Case {
  const char* name;
  const char* input;
  const char* file_name;                // null for pasted text
  json want_proxy_or_endpoint_members;  // members the mapped outbound or endpoint must carry
  std::vector<std::string> absent_members;
};

TEST(ImportThenMap, ImportedPayloadsMap) {
  const Case cases[] = {
      {"vmess ws tls",
       "vmess://"
       "eyJ2IjoiMiIsInBzIjoidm0iLCJhZGQiOiJ2bS5leGFtcGxlLmNvbSIsInBvcnQiOiI0NDMiLCJpZCI6ImI4MzEzODFkLTYzMjQtNGQ1My1hZDR"
       "mLThjZGE0OGIzMDgxMSIsImFpZCI6IjAiLCJzY3kiOiJhdXRvIiwibmV0Ijoid3MiLCJ0eXBlIjoibm9uZSIsImhvc3QiOiJjZG4uZXhhbXBsZS"
       "5jb20iLCJwYXRoIjoiL3JheSIsInRscyI6InRscyIsInNuaSI6InZtLmV4YW1wbGUuY29tIn0=",
       nullptr,
       {{"type", "vmess"},
        {"server", "192.0.2.1"},
        {"transport", {{"type", "ws"}, {"path", "/ray"}, {"headers", {{"Host", "cdn.example.com"}}}}}},
       {"packet_encoding"}},
      {"shadowsocks",
       "ss://YWVzLTI1Ni1nY206cGFzc3dvcmQ@203.0.113.40:8388#SS",
       nullptr,
       {{"type", "shadowsocks"},
        {"server", "203.0.113.40"},
        {"server_port", 8388},
        {"method", "aes-256-gcm"},
        {"password", "password"}},
       {}},
      {"tuic",
       "tuic://"
       "3f0e5c4a-2b7d-4b8e-9a61-0c1d2e3f4a5b:secret@203.0.113.20:8443?sni=tuic.example.org&congestion_control=cubic#T",
       nullptr,
       {{"type", "tuic"},
        {"server", "203.0.113.20"},
        {"congestion_control", "cubic"},
        {"tls", {{"enabled", true}, {"server_name", "tuic.example.org"}, {"insecure", false}, {"alpn", {"h3"}}}}},
       {}},
      // The link gives no rate: the import writes 0 for both, which means no limit, not 100.
      {"hysteria2 without rates",
       "hysteria2://secret@203.0.113.30:443?sni=hy.example.org&obfs=salamander&obfs-password=ob#H",
       nullptr,
       {{"type", "hysteria2"},
        {"server_port", 443},
        {"password", "secret"},
        {"obfs", {{"type", "salamander"}, {"password", "ob"}}}},
       {"up_mbps", "down_mbps"}},
      {"wireguard file",
       "[Interface]\nPrivateKey = yAnz5TF+lXXJte14tji3zlMNq+hd2rYUIgJBgB3fBmk=\nAddress = 10.8.0.2/32, fd00:8::2/128\n"
       "DNS = 1.1.1.1\n\n[Peer]\nPublicKey = xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=\n"
       "Endpoint = [2001:db8::1]:51820\nAllowedIPs = 0.0.0.0/0, ::/0\nPersistentKeepalive = 25\n",
       "home.conf",
       {{"type", "wireguard"}, {"address", {"10.8.0.2/32", "fd00:8::2/128"}}, {"mtu", 1408}},
       {"amnezia"}},
      {"amneziawg file",
       "[Interface]\nPrivateKey = yAnz5TF+lXXJte14tji3zlMNq+hd2rYUIgJBgB3fBmk=\nAddress = 10.8.0.3/32\nMTU = 1280\n"
       "Jc = 4\nJmin = 40\nJmax = 70\nS1 = 15\nS2 = 68\nH1 = 1106457265\nH2 = 249455488\nH3 = 1209847463\nH4 = "
       "1646644382\n\n"
       "[Peer]\nPublicKey = xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=\nEndpoint = 203.0.113.50:51820\n"
       "AllowedIPs = 0.0.0.0/0\n",
       "awg.conf",
       {{"type", "wireguard"}, {"mtu", 1280}, {"address", {"10.8.0.3/32"}}},
       {}},
      // The REALITY import always writes "flow", empty when the link has none: that means no flow.
      {"vless reality without flow",
       "vless://b831381d-6324-4d53-ad4f-8cda48b30811@203.0.113.10:443?security=reality"
       "&pbk=Z84J2IelR9ch3k8VtlVhhs5ycBUlXA7wHBWcBrjqnAw&sid=6ba85179e30d4fc2&sni=www.example.com&fp=chrome#R",
       nullptr,
       {{"type", "vless"},
        {"server", "203.0.113.10"},
        {"packet_encoding", "xudp"},
        {"tls",
         {{"enabled", true},
          {"server_name", "www.example.com"},
          {"utls", {{"enabled", true}, {"fingerprint", "chrome"}}},
          {"reality",
           {{"enabled", true},
            {"public_key", "Z84J2IelR9ch3k8VtlVhhs5ycBUlXA7wHBWcBrjqnAw"},
            {"short_id", "6ba85179e30d4fc2"}}}}}},
       {"flow", "transport"}},
      {"vless reality with vision",
       "vless://b831381d-6324-4d53-ad4f-8cda48b30811@203.0.113.10:443?security=reality&flow=xtls-rprx-vision"
       "&pbk=Z84J2IelR9ch3k8VtlVhhs5ycBUlXA7wHBWcBrjqnAw&sid=6ba85179e30d4fc2&sni=www.example.com#R",
       nullptr,
       {{"type", "vless"}, {"flow", "xtls-rprx-vision"}},
       {}},
      {"vless websocket tls",
       "vless://b831381d-6324-4d53-ad4f-8cda48b30811@cdn.example.com:443?security=tls&type=ws&path=%2Fws"
       "&sni=cdn.example.com#W",
       nullptr,
       {{"type", "vless"},
        {"server", "192.0.2.1"},
        {"transport", {{"type", "ws"}, {"path", "/ws"}, {"headers", {{"Host", "cdn.example.com"}}}}}},
       {"flow"}},
      {"trojan",
       "trojan://secret@203.0.113.70:443?sni=trojan.example.org#T",
       nullptr,
       {{"type", "trojan"}, {"server", "203.0.113.70"}, {"password", "secret"}},
       {"transport", "uuid"}},
      {"openvpn profile with two remotes",
       "client\ndev tun\nproto udp\nremote 203.0.113.80 1194\nremote vpn2.example.com 443 tcp\n"
       "<ca>\n-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n</ca>\n"
       "<cert>\n-----BEGIN CERTIFICATE-----\nMIIC\n-----END CERTIFICATE-----\n</cert>\n"
       "<key>\n-----BEGIN PRIVATE KEY-----\nMIID\n-----END PRIVATE KEY-----\n</key>\n",
       "office.ovpn",
       {{"type", "openvpn-client"},
        {"tag", "ovpn-ep"},
        {"servers",
         {{{"server", "203.0.113.80"}, {"server_port", 1194}, {"network", "udp"}},
          {{"server", "192.0.2.1"}, {"server_port", 443}, {"network", "tcp"}}}}},
       {"server", "detour"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto imported = c.file_name == nullptr ? importer::import_config(c.input)
                                                 : importer::import_config(c.input, std::string_view(c.file_name));
    ASSERT_TRUE(imported.ok()) << importer::import_error_page_json(imported.error()).dump();
    auto mapped = map_envelope(imported->payload);
    ASSERT_TRUE(mapped.ok()) << format_mapper_error(mapped.error());
    const json& mapped_object =
        mapped->contains("endpoints") ? testing::endpoint_of(*mapped) : testing::proxy_of(*mapped);
    for (const auto& [key, value] : c.want_proxy_or_endpoint_members.items()) {
      EXPECT_EQ(mapped_object.value(key, json()), value) << key;
    }
    for (const std::string& key : c.absent_members) EXPECT_FALSE(mapped_object.contains(key)) << key;
  }
}

}  // namespace
}  // namespace zorv::mapper
