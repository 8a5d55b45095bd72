// The file formats and Amnezia links as the import entry routes them, and robustness of their
// readers against damaged input.
#include <random>

#include <gtest/gtest.h>
#include <zlib.h>

#include "import/handlers.hpp"
#include "import/import_config.hpp"
#include "import/link_test_support.hpp"

namespace zorv::importer {
namespace {

using C = ImportErrorCode;
using testing::expect_well_formed;

constexpr std::string_view kWireguard = R"([Interface]
PrivateKey = AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=
Address = 10.0.0.2/32
ListenPort = 51820
[Peer]
PublicKey = ICEiIyQlJicoKSorLC0uLzAxMjM0NTY3ODk6Ozw9Pj8=
Endpoint = 203.0.113.5:51820
)";

constexpr std::string_view kOpenvpn = R"(client
remote vpn.example.com 1194 udp
remote vpn2.example.com 443 tcp
remote 192.0.2.1
auth-user-pass
<ca>
-----BEGIN CERTIFICATE-----
MIIB
-----END CERTIFICATE-----
</ca>
<tls-crypt>
-----BEGIN OpenVPN Static key V1-----
00ff
-----END OpenVPN Static key V1-----
</tls-crypt>
)";

TEST(FileImports, RoutedThroughTheEntry) {
  auto wg = import_config(kWireguard, "configs/office.vpn.conf");
  ASSERT_TRUE(wg);
  EXPECT_EQ(wg->transport, PayloadTransport::kWg);
  EXPECT_EQ(wg->suggested_name, "office.vpn");
  EXPECT_EQ(wg->ignored_parameters, std::vector<std::string>{"listenport"});

  // "remote " lines do not make an INI text an OpenVPN profile.
  auto awg = import_config("\xEF\xBB\xBF  " + std::string(kWireguard) + "Jc = 0\nremote x\n", ".conf");
  ASSERT_FALSE(awg);  // "remote x" has no "=": the INI reader refuses it
  EXPECT_EQ(awg.error(), import_error(C::MALFORMED));

  auto ovpn = import_config(kOpenvpn, std::nullopt);
  ASSERT_TRUE(ovpn);
  EXPECT_EQ(ovpn->transport, PayloadTransport::kOpenvpn);
  EXPECT_EQ(ovpn->endpoint_label, "vpn.example.com:1194 +2");
  EXPECT_TRUE(ovpn->requires_credentials);
  EXPECT_TRUE(ovpn->payload["config"]["endpoint"].contains("servers"));

  // A tab after "remote" is no content sign, but the file name routes it; the tab still separates.
  auto by_name = import_config("remote\tvpn.example.com\n", "Office.OVPN");
  ASSERT_FALSE(by_name);
  EXPECT_EQ(by_name.error(), import_error(C::MISSING_FIELD, "<ca>"));

  auto link = import_config("vpn://" + std::string("e30"), std::nullopt);  // "{}"
  ASSERT_FALSE(link);
  EXPECT_EQ(link.error(), import_error(C::UNSUPPORTED_PROTOCOL, "Amnezia"));
}

// Deterministic damage: flips, cuts, repeats and inserted syntax characters.
std::string mutate(std::string_view seed, std::mt19937& rng) {
  static constexpr std::string_view kSpecial = "\"'\\#;<>[]=:,+-/\n\r\t {}$\x00\xFF\xC2\xA0";
  std::string text(seed);
  const int edits = 1 + static_cast<int>(rng() % 4);
  for (int i = 0; i < edits && !text.empty(); ++i) {
    const std::size_t at = rng() % text.size();
    switch (rng() % 4) {
      case 0:
        text[at] = kSpecial[rng() % kSpecial.size()];
        break;
      case 1:
        text.erase(at, rng() % 16);
        break;
      case 2:
        text.insert(at, text.substr(at, rng() % 64));
        break;
      default:
        text.insert(at, 1, kSpecial[rng() % kSpecial.size()]);
        break;
    }
  }
  return text;
}

std::string amnezia_link_of(std::string_view json) {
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

TEST(FileImports, DamagedInputNeverCrashes) {
  nlohmann::json document = {{"containers", {{{"container", "awg"}, {"awg", {{"last_config", kWireguard}}}}}},
                             {"defaultContainer", "awg"}};
  const std::string link = amnezia_link_of(document.dump());
  ASSERT_TRUE(import_amnezia_link(link));
  std::mt19937 rng(12345);
  for (int round = 0; round < 3000; ++round) {
    const std::string wg = mutate(kWireguard, rng);
    const std::string ovpn = mutate(kOpenvpn, rng);
    const std::string vpn = mutate(link, rng);
    // Results vary; every reader must answer, and every answer be well-formed.
    SCOPED_TRACE("round " + std::to_string(round));
    expect_well_formed(import_wireguard_file(wg, "x.conf"));
    expect_well_formed(import_openvpn_profile(ovpn, std::nullopt));
    expect_well_formed(import_amnezia_link(vpn));
    expect_well_formed(import_config(wg, std::nullopt));
    expect_well_formed(import_config(ovpn, "a.ovpn"));
  }
  for (std::size_t cut = 0; cut <= kOpenvpn.size(); ++cut) {
    expect_well_formed(import_openvpn_profile(kOpenvpn.substr(0, cut), std::nullopt));
  }
  for (std::size_t cut = 6; cut <= link.size(); ++cut) {
    expect_well_formed(import_amnezia_link(std::string_view(link).substr(0, cut)));
  }
  expect_well_formed(import_amnezia_link("vpn:/"));
}

}  // namespace
}  // namespace zorv::importer
