// Cost of the file imports: a 100-directive OpenVPN profile and a WireGuard file (target: under
// 50 µs each), plus a compressed Amnezia link.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>

#include "import/handlers.hpp"

namespace {

using namespace zorv::importer;

std::string openvpn_profile_100() {
  std::string text =
      "client\ndev tun\nproto udp\nnobind\npersist-key\npersist-tun\nremote-cert-tls server\n"
      "auth-user-pass\nverb 3\ncipher AES-256-GCM\n";
  int directives = 10;
  const char* rotating[] = {"remote vpn%d.example.com 1194",
                            "data-ciphers AES-256-GCM:CHACHA20-POLY1305",
                            "keepalive 10 60",
                            "tun-mtu 1500",
                            "mssfix 1450",
                            "reneg-sec 3600",
                            "setenv UV_ID %d",
                            "custom-option-%d \"quoted arg\" x",
                            "ping-restart 120",
                            "verify-x509-name vpn.example.com name"};
  for (int i = 0; directives < 100; ++i, ++directives) {
    char line[128];
    std::snprintf(line, sizeof line, rotating[i % 10], i);
    text += line;
    text += '\n';
  }
  text += "<ca>\n-----BEGIN CERTIFICATE-----\n";
  for (int i = 0; i < 20; ++i) text += "MIIDSzCCAjOgAwIBAgIUJ2bO8n6yYt3Dk1mP0Q9dW5yqKQ0wDQYJKoZIhvcNAQEL\n";
  text += "-----END CERTIFICATE-----\n</ca>\n<tls-crypt>\n-----BEGIN OpenVPN Static key V1-----\n";
  for (int i = 0; i < 16; ++i) text += "6acef03f62675b4b1bbd03e53b187727\n";
  text += "-----END OpenVPN Static key V1-----\n</tls-crypt>\n";
  return text;
}

constexpr std::string_view kWireguard = R"([Interface]
PrivateKey = AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=
Address = 10.0.0.2/32, fd00::2/128
DNS = 1.1.1.1, 1.0.0.1
MTU = 1420
Jc = 4
Jmin = 40
Jmax = 70
H1 = 100-200
# office gateway
[Peer]
PublicKey = ICEiIyQlJicoKSorLC0uLzAxMjM0NTY3ODk6Ozw9Pj8=
PresharedKey = QEFCQ0RFRkdISUpLTE1OT1BRUlNUVVZXWFlaW1xdXl8=
Endpoint = vpn.example.com:51820
AllowedIPs = 0.0.0.0/0, ::/0
PersistentKeepalive = 25
)";

std::string amnezia_link() {
  const nlohmann::json document = {
      {"containers", {{{"container", "amnezia-awg"}, {"awg", {{"last_config", kWireguard}}}}}},
      {"defaultContainer", "amnezia-awg"},
      {"description", "Office"}};
  const std::string json = document.dump();
  uLongf size = compressBound(json.size());
  std::string body(4 + size, '\0');
  const auto n = static_cast<std::uint32_t>(json.size());
  body[0] = static_cast<char>(n >> 24), body[1] = static_cast<char>(n >> 16);
  body[2] = static_cast<char>(n >> 8), body[3] = static_cast<char>(n);
  compress(reinterpret_cast<Bytef*>(body.data() + 4), &size, reinterpret_cast<const Bytef*>(json.data()), json.size());
  body.resize(4 + size);
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out = "vpn://";
  for (std::size_t i = 0; i < body.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(body[i]) << 16;
    if (i + 1 < body.size()) v |= static_cast<unsigned char>(body[i + 1]) << 8;
    if (i + 2 < body.size()) v |= static_cast<unsigned char>(body[i + 2]);
    const std::size_t chars = std::min<std::size_t>(4, body.size() - i + 1);
    for (std::size_t k = 0; k < chars; ++k) out.push_back(kAlphabet[(v >> (18 - 6 * k)) & 63]);
  }
  return out;
}

void BM_OpenvpnProfile100Directives(benchmark::State& state) {
  const std::string profile = openvpn_profile_100();
  if (!import_openvpn_profile(profile, "office.ovpn")) state.SkipWithError("profile does not import");
  for (auto _ : state) benchmark::DoNotOptimize(import_openvpn_profile(profile, "office.ovpn"));
}
BENCHMARK(BM_OpenvpnProfile100Directives)->Unit(benchmark::kMicrosecond);

void BM_WireguardFile(benchmark::State& state) {
  if (!import_wireguard_file(kWireguard, "office.conf")) state.SkipWithError("file does not import");
  for (auto _ : state) benchmark::DoNotOptimize(import_wireguard_file(kWireguard, "office.conf"));
}
BENCHMARK(BM_WireguardFile)->Unit(benchmark::kMicrosecond);

void BM_AmneziaLink(benchmark::State& state) {
  const std::string link = amnezia_link();
  if (!import_amnezia_link(link)) state.SkipWithError("link does not import");
  for (auto _ : state) benchmark::DoNotOptimize(import_amnezia_link(link));
}
BENCHMARK(BM_AmneziaLink)->Unit(benchmark::kMicrosecond);

}  // namespace
