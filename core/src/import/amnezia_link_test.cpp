#include "import/amnezia_link.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include "import/handlers.hpp"

namespace zorv::importer {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kConfig =
    "[Interface]\nPrivateKey = AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=\nAddress = 10.8.1.2/32\n"
    "DNS = $PRIMARY_DNS, $SECONDARY_DNS\n\n[Peer]\nPublicKey = ICEiIyQlJicoKSorLC0uLzAxMjM0NTY3ODk6Ozw9Pj8=\n"
    "Endpoint = 198.51.100.7:51820\nAllowedIPs = 0.0.0.0/0\n";

std::string base64_unpadded(std::string_view bytes, bool url_safe = false) {
  const char* alphabet = url_safe ? "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"
                                  : "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned n = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) out.push_back(alphabet[(n >> shift) & 63]);
  }
  if (bytes.size() - i == 1) {
    const unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    out += {alphabet[(n >> 18) & 63], alphabet[(n >> 12) & 63]};
  } else if (bytes.size() - i == 2) {
    const unsigned n = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += {alphabet[(n >> 18) & 63], alphabet[(n >> 12) & 63], alphabet[(n >> 6) & 63]};
  }
  return out;
}

std::string zlib_compress(std::string_view data) {
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  EXPECT_EQ(
      compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()), data.size()),
      Z_OK);
  out.resize(size);
  return out;
}

std::string be32(std::uint32_t n) {
  return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
}

// The compressed form: the declared length, then the zlib stream of `json`.
std::string compressed_link(std::string_view json, std::optional<std::uint32_t> declared = std::nullopt) {
  return "vpn://" +
         base64_unpadded(be32(declared.value_or(static_cast<std::uint32_t>(json.size()))) + zlib_compress(json), true);
}

std::string plain_link(const Json& document) { return "VPN://" + base64_unpadded(document.dump()); }

Json container(std::string_view name, const Json& config_text) {
  return {{"container", name}, {"awg", {{"last_config", config_text}}}};
}

TEST(ImportAmneziaLink, NestedJsonInStringCompressed) {
  // The container's config is a JSON text whose "config" member holds the WireGuard file.
  const Json inner = {{"config", kConfig}, {"hostName", "198.51.100.7"}};
  const Json document = {{"containers", {container("amnezia-awg", inner.dump())}},
                         {"defaultContainer", "amnezia-awg"},
                         {"description", "  Office \x01 "}};
  auto preview = import_amnezia_link(compressed_link(document.dump()));
  ASSERT_TRUE(preview) << static_cast<int>(preview.error().code);
  EXPECT_EQ(preview->transport, PayloadTransport::kWg);
  EXPECT_EQ(preview->suggested_name, "Office");
  EXPECT_EQ(preview->endpoint_label, "198.51.100.7:51820");
  EXPECT_EQ(preview->payload["config"]["interface"]["dns"], "1.1.1.1, 1.0.0.1");
}

TEST(ImportAmneziaLink, ContainerChoiceDnsAndNames) {
  // AmneziaWG keys tell the two containers apart.
  const std::string second = "[Interface]\nJc = 0\n" + std::string(kConfig.substr(12));
  struct Case {
    std::string_view name;
    Json document;
    PayloadTransport transport;
    std::string_view dns, suggested;
  };
  const Case cases[] = {
      {"default names the second",
       {{"containers", {container("a", kConfig), container("b", second)}}, {"defaultContainer", "b"}},
       PayloadTransport::kAmneziawg,
       "1.1.1.1, 1.0.0.1",
       "AmneziaWG 198.51.100.7"},
      {"default without config falls back to member order",
       {{"containers", {container("a", second), Json{{"container", "b"}}}}, {"defaultContainer", "b"}},
       PayloadTransport::kAmneziawg,
       "1.1.1.1, 1.0.0.1",
       "AmneziaWG 198.51.100.7"},
      {"members in byte order before containers",
       {{"containers", {container("a", second)}}, {"another", kConfig}},
       PayloadTransport::kWg,
       "1.1.1.1, 1.0.0.1",
       "WireGuard 198.51.100.7"},
      {"dns from the document, name when description is no string",
       {{"containers", {container("a", kConfig)}},
        {"dns1", "9.9.9.9"},
        {"dns2", ""},
        {"description", 5},
        {"name", "Home"}},
       PayloadTransport::kWg,
       "9.9.9.9",
       "Home"},
      {"blank description does not fall back to name",
       {{"containers", {container("a", kConfig)}}, {"description", "  "}, {"name", "Home"}, {"dns1", 7}},
       PayloadTransport::kWg,
       "1.1.1.1, 1.0.0.1",
       "WireGuard 198.51.100.7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto preview = import_amnezia_link(plain_link(c.document));
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->transport, c.transport);
    EXPECT_EQ(preview->payload["config"]["interface"]["dns"], c.dns);
    EXPECT_EQ(preview->suggested_name, c.suggested);
  }
}

TEST(ImportAmneziaLink, Refusals) {
  using C = ImportErrorCode;
  const std::string openvpn_only =
      Json{{"containers", {{{"container", "amnezia-openvpn"}, {"openvpn", {{"last_config", "client\nremote x"}}}}}}}
          .dump();
  std::string ten_bytes = be32(20) + "abcdef";
  std::string damaged = be32(50) + zlib_compress(openvpn_only);
  damaged[damaged.size() - 1] ^= 0x55;  // breaks the Adler-32 check
  struct Case {
    std::string_view name;
    std::string line;
    ImportError want;
  };
  const Case cases[] = {
      {"not base64", "vpn://abc def", import_error(C::MALFORMED)},
      {"empty body", "vpn://", import_error(C::MALFORMED)},
      {"short compressed body", "vpn://" + base64_unpadded(ten_bytes), import_error(C::MALFORMED)},
      {"declared length too large", compressed_link(openvpn_only, 262145), import_error(C::TOO_LARGE)},
      {"declared length zero", compressed_link(openvpn_only, 0), import_error(C::TOO_LARGE)},
      {"inflates past the declared length", compressed_link(std::string(100000, 'x'), 1000),
       import_error(C::MALFORMED)},
      {"inflates short of the declared length", compressed_link(openvpn_only, 262144), import_error(C::MALFORMED)},
      {"damaged stream", "vpn://" + base64_unpadded(damaged), import_error(C::MALFORMED)},
      {"space before the brace is the compressed form", "vpn://" + base64_unpadded(" {\"a\":1,\"bb\":2}"),
       import_error(C::TOO_LARGE)},
      {"broken JSON", "vpn://" + base64_unpadded("{"), import_error(C::MALFORMED)},
      {"trailing characters", "vpn://" + base64_unpadded("{} x"), import_error(C::MALFORMED)},
      {"only an OpenVPN container", compressed_link(openvpn_only),
       import_error(C::UNSUPPORTED_PROTOCOL, "Amnezia amnezia-openvpn")},
      {"no containers at all", plain_link(Json{{"x", 1}}), import_error(C::UNSUPPORTED_PROTOCOL, "Amnezia")},
      {"config fails the file import", plain_link(Json{{"c", "[Interface]\nPrivateKey = x\n"}}),
       import_error(C::MISSING_FIELD, "[Peer]")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto preview = import_amnezia_link(c.line);
    ASSERT_FALSE(preview);
    EXPECT_EQ(preview.error(), c.want);
  }
  auto array = import_amnezia_link("vpn://" + base64_unpadded(zlib_compress("[]").insert(0, be32(2))));
  ASSERT_FALSE(array);
  EXPECT_EQ(array.error(), import_error(C::MALFORMED));
}

TEST(PickAmneziaContainer, DepthLimit) {
  Json value = std::string(kConfig);
  for (int i = 0; i < 7; ++i) value = Json::array({value});
  EXPECT_TRUE(pick_amnezia_container(Json{{"a", value}}, 0).has_value() == false);  // 8 levels below the top
  EXPECT_TRUE(pick_amnezia_container(value, 0).has_value());
  // JSON inside a string counts as one more level.
  Json nested = Json{{"c", kConfig}}.dump();
  for (int i = 0; i < 5; ++i) nested = Json::array({nested});
  EXPECT_TRUE(pick_amnezia_container(nested, 0).has_value());
  EXPECT_FALSE(pick_amnezia_container(Json::array({nested}), 0).has_value());
}

}  // namespace
}  // namespace zorv::importer
