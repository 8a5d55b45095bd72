/*
 * Runs whole configuration texts through import_wireguard_file and compares the resulting preview,
 * JSON payload or exact error, then checks the key and address validators directly. Most inputs
 * come from wg_file, which wraps extra lines in a minimal valid file so that a case shows only
 * what it changes. Texts that must lack a required line are written out by hand. The refusal table
 * also pins the order of the checks, because several of its inputs are wrong in more than one way.
 */
#include <gtest/gtest.h>

#include "import/handlers.hpp"
#include "import/wireguard_values.hpp"

namespace zorv::importer {
namespace {

// Accepted by is_wireguard_key as it stands; the rejected keys in this file differ from it only in
// their last few characters.
constexpr std::string_view kPrivate = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";
constexpr std::string_view kPublic = "ICEiIyQlJicoKSorLC0uLzAxMjM0NTY3ODk6Ozw9Pj8=";

// Mixes a comma-separated list, a trailing "#" remark and a key the importer does not use, so one
// import covers all three.
constexpr std::string_view kStandard = R"([Interface]
PrivateKey = AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=
Address = 10.0.0.2/32, fd00::2/128
DNS = 1.1.1.1
ListenPort = 51820

[Peer]
PublicKey = ICEiIyQlJicoKSorLC0uLzAxMjM0NTY3ODk6Ozw9Pj8=
PresharedKey = QEFCQ0RFRkdISUpLTE1OT1BRUlNUVVZXWFlaW1xdXl8=
Endpoint = 203.0.113.5:51820 # office
AllowedIPs = 0.0.0.0/0
PersistentKeepalive = 25
)";

// A minimal valid file with `interface_extra` and `peer_extra` lines added to its sections.
std::string wg_file(std::string_view interface_extra, std::string_view peer_extra = "",
                    std::string_view endpoint = "vpn.example.com:51820") {
  // Extra lines follow the required ones, so repeating a key there adds to it: a second Address
  // extends the list, while a second PrivateKey is a duplicate. The text ends inside [Peer] with a
  // newline, which lets a case append another section directly.
  return "[Interface]\nPrivateKey = " + std::string(kPrivate) + "\nAddress = 10.0.0.2/32\n" +
         std::string(interface_extra) + "\n[Peer]\nPublicKey = " + std::string(kPublic) +
         "\nEndpoint = " + std::string(endpoint) + "\n" + std::string(peer_extra) + "\n";
}

TEST(ImportWireguardFile, StandardFile) {
  auto preview = import_wireguard_file(kStandard, std::nullopt);
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->transport, PayloadTransport::kWg);
  EXPECT_EQ(preview->protocol_display_name, "WireGuard");
  EXPECT_EQ(preview->endpoint_label, "203.0.113.5:51820");
  EXPECT_EQ(preview->suggested_name, "WireGuard 203.0.113.5");
  // ListenPort is reported in lower case because keys are normalised on reading.
  EXPECT_EQ(preview->ignored_parameters, std::vector<std::string>{"listenport"});
  EXPECT_FALSE(preview->insecure_tls);
  EXPECT_FALSE(preview->requires_credentials);
  // Comparing the full dump also catches keys that should not be there, such as an "mtu" the file
  // never set. Object keys are dumped in alphabetical order, so the order of assignment in the
  // importer does not matter. The "# office" remark is gone from the endpoint.
  EXPECT_EQ(preview->payload.dump(),
            R"({"config":{"interface":{"address":"10.0.0.2/32, fd00::2/128","dns":"1.1.1.1",)"
            R"("privateKey":"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8="},)"
            R"("peer":{"allowedIps":["0.0.0.0/0"],"endpoint":"203.0.113.5:51820","persistentKeepalive":25,)"
            R"("presharedKey":"QEFCQ0RFRkdISUpLTE1OT1BRUlNUVVZXWFlaW1xdXl8=",)"
            R"("publicKey":"ICEiIyQlJicoKSorLC0uLzAxMjM0NTY3ODk6Ozw9Pj8="}},"transport":"WG"})");
}

TEST(ImportWireguardFile, NamesFromFileOrEndpoint) {
  struct Case {
    std::string_view name;
    std::optional<std::string_view> file_name;
    std::string_view want;
  };
  // Only the last extension is cut, and a leading dot does not start one, so ".conf" survives
  // whole. A stem made of control characters cleans to nothing and falls back to the endpoint
  // name.
  const Case cases[] = {
      {"directory and two dots", "configs/office.vpn.conf", "office.vpn"},
      {"only an extension", ".conf", ".conf"},
      {"no extension", "/tmp/home", "home"},
      {"control characters only", "dir/\x01\x02.conf", "WireGuard vpn.example.com"},
      {"no file name", std::nullopt, "WireGuard vpn.example.com"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto preview = import_wireguard_file(wg_file(""), c.file_name);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->suggested_name, c.want);
  }
}

TEST(ImportWireguardFile, EndpointForms) {
  struct Case {
    std::string_view endpoint, label, name;
  };
  // Each row separates three renderings of one endpoint: the label is normalised ("+51820" becomes
  // 51820), the name drops port and brackets, and the payload keeps the input.
  const Case cases[] = {
      {"[2001:db8::1]:51820", "[2001:db8::1]:51820", "WireGuard 2001:db8::1"},
      {"host:+51820", "host:51820", "WireGuard host"},
      {"192.0.2.1:1", "192.0.2.1:1", "WireGuard 192.0.2.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.endpoint);
    auto preview = import_wireguard_file(wg_file("", "", c.endpoint), std::nullopt);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->endpoint_label, c.label);
    EXPECT_EQ(preview->suggested_name, c.name);
    EXPECT_EQ(preview->payload["config"]["peer"]["endpoint"], c.endpoint);  // kept as written
  }
}

TEST(ImportWireguardFile, ValuesAndDefaults) {
  // Every odd but acceptable form in one file: a second Address, a signed MTU, a DNS list with a
  // trailing comma, a line with an empty key, and an AllowedIPs value with no items.
  auto preview = import_wireguard_file(
      wg_file("Address = fd00::2/128\nMTU = +1420\nDNS = 1.1.1.1,\nDNS = 9.9.9.9\nTable = off\nlistenport = 1\n= x",
              "AllowedIPs = ,\nPersistentKeepalive = 0\nJc = 4\nTable = x"),
      std::nullopt);
  ASSERT_TRUE(preview);
  const nlohmann::json& config = preview->payload["config"];
  EXPECT_EQ(config["interface"]["address"], "10.0.0.2/32, fd00::2/128");
  EXPECT_EQ(config["interface"]["mtu"], 1420);
  EXPECT_EQ(config["interface"]["dns"], "1.1.1.1, 9.9.9.9");
  EXPECT_EQ(config["peer"]["allowedIps"], nlohmann::json({"0.0.0.0/0", "::/0"}));
  EXPECT_FALSE(config["peer"].contains("persistentKeepalive"));
  EXPECT_FALSE(config["peer"].contains("presharedKey"));
  // The empty string comes from the line "= x". Table occurs in both sections but is listed once,
  // and Jc counts as ignored because it stands under [Peer], which also leaves the transport as
  // plain WireGuard.
  EXPECT_EQ(preview->ignored_parameters, (std::vector<std::string>{"table", "listenport", "", "jc"}));
}

TEST(ImportWireguardFile, AmneziaParameters) {
  // A zero Jc adds nothing to the "amnezia" object, yet its presence alone switches the transport,
  // the display name and the suggested name.
  auto empty = import_wireguard_file(wg_file("Jc = 0"), std::nullopt);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->transport, PayloadTransport::kAmneziawg);
  EXPECT_EQ(empty->protocol_display_name, "AmneziaWG");
  EXPECT_EQ(empty->suggested_name, "AmneziaWG vpn.example.com");
  EXPECT_EQ(empty->payload["transport"], "AMNEZIAWG");
  EXPECT_EQ(empty->payload["config"]["interface"]["amnezia"], nlohmann::json::object());

  // H1 may be a range and so stays a string, while the J values become numbers.
  auto full = import_wireguard_file(wg_file("Jc = 4\nJmin = 40\nJmax = 70\nH1 = 100-200"), std::nullopt);
  ASSERT_TRUE(full);
  EXPECT_EQ(full->payload["config"]["interface"]["amnezia"].dump(), R"({"h1":"100-200","jc":4,"jmax":70,"jmin":40})");
  EXPECT_TRUE(full->ignored_parameters.empty());
}

TEST(ImportWireguardFile, Refusals) {
  using C = ImportErrorCode;
  // `text` owns its string because the rows are built from temporaries; a view would dangle once
  // the table is initialised. `want` carries both the code and the detail, and the two are
  // compared together.
  struct Case {
    std::string_view name;
    std::string text;
    ImportError want;
  };
  // For rows that write [Interface] by hand and need to get past the private key check.
  const std::string key_line = "PrivateKey = " + std::string(kPrivate) + "\n";
  // Some rows depend on check order: "Jc = 999" is reported although both keys are missing, and a
  // line without "=" beats an unknown section above it. An empty "PrivateKey =" still counts as a
  // repeat next to a filled one, but alone it counts as missing. "H1 = 2" fails because it equals
  // the default of H2.
  const Case cases[] = {
      {"line without equals", wg_file("garbage"), import_error(C::MALFORMED)},
      {"key before any section", "a = b\n" + wg_file(""), import_error(C::MALFORMED)},
      {"malformed line wins over a bad section", "[Other]\n" + wg_file("", "broken"), import_error(C::MALFORMED)},
      {"unknown section", wg_file("") + "[Other]\n", import_error(C::UNSUPPORTED_OPTION, "[other]")},
      {"two interfaces", wg_file("") + "[Interface]\n", import_error(C::MALFORMED, "[Interface]")},
      {"no peer", "[Interface]\n" + key_line + "Address = 10.0.0.2/32\n", import_error(C::MISSING_FIELD, "[Peer]")},
      {"two peers", wg_file("") + "[Peer]\n", import_error(C::UNSUPPORTED_OPTION, "multiple [Peer]")},
      {"amnezia before keys", "[Interface]\nJc = 999\n[Peer]\n", import_error(C::INVALID_VALUE, "Jc")},
      {"repeated amnezia key", wg_file("jmin = 10\nJMIN = 20"), import_error(C::MALFORMED, "JMIN")},
      {"jc without jmax", wg_file("Jc = 4\nJmin = 40"), import_error(C::MISSING_FIELD, "Jmax")},
      {"header meets default", wg_file("H1 = 2"), import_error(C::INVALID_VALUE, "H1/H2")},
      {"private key twice, one empty", wg_file("PrivateKey ="), import_error(C::MALFORMED, "privatekey")},
      {"empty private key", "[Interface]\nPrivateKey =\n[Peer]\n", import_error(C::MISSING_FIELD, "PrivateKey")},
      {"url-safe key", "[Interface]\nPrivateKey = AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh-=\n[Peer]\n",
       import_error(C::INVALID_VALUE, "PrivateKey")},
      {"no address", "[Interface]\n" + key_line + "[Peer]\n", import_error(C::MISSING_FIELD, "Address")},
      {"prefix too long", wg_file("Address = 10.0.0.3/33"), import_error(C::INVALID_VALUE, "Address")},
      {"prefix with space", wg_file("Address = 10.0.0.3/ 32"), import_error(C::INVALID_VALUE, "Address")},
      {"empty prefix", wg_file("Address = 10.0.0.3/"), import_error(C::INVALID_VALUE, "Address")},
      {"name as address", wg_file("Address = gateway"), import_error(C::INVALID_VALUE, "Address")},
      {"mtu low", wg_file("MTU = 575"), import_error(C::INVALID_VALUE, "MTU")},
      {"mtu high", wg_file("MTU = 65536"), import_error(C::INVALID_VALUE, "MTU")},
      {"mtu twice", wg_file("MTU = 1400\nmtu = 1400"), import_error(C::MALFORMED, "mtu")},
      {"no public key", "[Interface]\n" + key_line + "Address = 10.0.0.2/32\n[Peer]\nEndpoint = h:1\n",
       import_error(C::MISSING_FIELD, "PublicKey")},
      {"bad preshared key", wg_file("", "PresharedKey = abc"), import_error(C::INVALID_VALUE, "PresharedKey")},
      {"endpoint twice", wg_file("", "Endpoint = h:2"), import_error(C::MALFORMED, "endpoint")},
      {"unbracketed ipv6", wg_file("", "", "2001:db8::1:51820"), import_error(C::INVALID_VALUE, "Endpoint")},
      {"port 0", wg_file("", "", "host:0"), import_error(C::INVALID_VALUE, "Endpoint")},
      {"port 65536", wg_file("", "", "host:65536"), import_error(C::INVALID_VALUE, "Endpoint")},
      {"no port", wg_file("", "", "host"), import_error(C::INVALID_VALUE, "Endpoint")},
      {"bracket without colon", wg_file("", "", "[2001:db8::1]51820"), import_error(C::INVALID_VALUE, "Endpoint")},
      {"bad allowed ips", wg_file("", "AllowedIPs = 10.0.0.0/8, everything"),
       import_error(C::INVALID_VALUE, "AllowedIPs")},
      {"keepalive too large", wg_file("", "PersistentKeepalive = 65536"),
       import_error(C::INVALID_VALUE, "PersistentKeepalive")},
  };
  // ASSERT_FALSE guards the error() call below, and its failure ends the whole test, so later rows
  // do not run. A wrong error only fails its own row.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto preview = import_wireguard_file(c.text, std::nullopt);
    ASSERT_FALSE(preview);
    EXPECT_EQ(preview.error(), c.want);
  }
  // No endpoint at all: the file helper always writes one, so build it by hand.
  auto no_endpoint = import_wireguard_file(
      "[Interface]\n" + key_line + "Address = 10.0.0.2/32\n[Peer]\nPublicKey = " + std::string(kPublic), std::nullopt);
  ASSERT_FALSE(no_endpoint);
  EXPECT_EQ(no_endpoint.error(), import_error(C::MISSING_FIELD, "Endpoint"));
}

TEST(WireguardValues, KeysAndAddresses) {
  EXPECT_TRUE(is_wireguard_key(kPrivate));
  // 43 base64 characters carry 258 bits and a key has 256, so the last two bits must be zero. "8"
  // stands for 60 and ends in 00, while "9" is 61 and ends in 01.
  EXPECT_FALSE(is_wireguard_key("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh9="));  // stray low bits
  EXPECT_FALSE(is_wireguard_key("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8"));   // unpadded
  EXPECT_FALSE(is_wireguard_key("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwd_h8="));  // URL-safe
  EXPECT_TRUE(is_ip_or_cidr("10.0.0.2"));
  // Leading zeros in a prefix are accepted, so 0128 reads as 128, the IPv6 maximum. A sign is
  // refused here, unlike in the MTU or the port.
  EXPECT_TRUE(is_ip_or_cidr("fd00::2/0128"));
  EXPECT_FALSE(is_ip_or_cidr("fd00::2/129"));
  EXPECT_FALSE(is_ip_or_cidr("10.0.0.2/+8"));
  // Far beyond any integer type, so the parser has to detect overflow instead of wrapping to a
  // small prefix.
  EXPECT_FALSE(is_ip_or_cidr("10.0.0.2/99999999999999999999999"));
}

}  // namespace
}  // namespace zorv::importer
