// Small configurations for the tests of the import and server-list changes: a WireGuard file, an
// OpenVPN profile that asks for a sign-in without carrying one, share links for list bodies, and the
// time both fixtures set the clock to.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/engine.hpp"

namespace zorv::engine::testing {

inline constexpr std::int64_t kNowMs = 1'767'000'000'000;

inline constexpr std::string_view kWireguardText = R"([Interface]
PrivateKey = AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=
Address = 10.0.0.2/32
[Peer]
PublicKey = ICEiIyQlJicoKSorLC0uLzAxMjM0NTY3ODk6Ozw9Pj8=
Endpoint = 203.0.113.5:51820
)";
inline constexpr std::string_view kWireguardLabel = "203.0.113.5:51820";

inline constexpr std::string_view kOpenvpnSignInText =
    "client\ndev tun\nremote vpn.example.com 1194 udp\nauth-user-pass\n"
    "<ca>\n-----BEGIN CERTIFICATE-----\nMIIBca\n-----END CERTIFICATE-----\n</ca>\n";

// Share links as a list body carries them, one per line.
inline std::string trojan_link(int n) {
  return "trojan://secret" + std::to_string(n) + "@node" + std::to_string(n) + ".example:443#Node%20" +
         std::to_string(n);
}

// Makes the next save fail: the file's place is taken by a directory.
inline void block_store_saves(Engine& engine) {
  const std::filesystem::path path = engine.with_store([](const store::StoreState& s) { return s.path; });
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);
}

}  // namespace zorv::engine::testing
