// WireGuard and AmneziaWG configuration files: one [Interface] and one [Peer] section. Strict
// where the tunnel needs a value (keys, addresses, endpoint), lenient elsewhere: unknown keys are
// reported as ignored, never refused.
#include <array>

#include "import/amneziawg_params.hpp"
#include "import/config_payload.hpp"
#include "import/decimal_text.hpp"
#include "import/display_text.hpp"
#include "import/file_stem.hpp"
#include "import/handlers.hpp"
#include "import/ini_file.hpp"
#include "import/reader_error_reply.hpp"
#include "import/wireguard_values.hpp"
#include "text.hpp"

namespace zorv::importer {
namespace {

// Keys are compared in lower case, the form section entries carry. This list steers only the
// ignored report, not the reading: a newly supported key must be added here too, or it is used and
// still reported as ignored.
constexpr std::array<std::string_view, 20> kInterfaceKeys = {
    "privatekey", "address", "dns", "mtu", "jc", "jmin", "jmax", "s1", "s2", "s3",
    "s4",         "h1",      "h2",  "h3",  "h4", "i1",   "i2",   "i3", "i4", "i5"};
constexpr std::array<std::string_view, 5> kPeerKeys = {"publickey", "presharedkey", "endpoint", "allowedips",
                                                       "persistentkeepalive"};

// Called once per section with the same `ignored` list, so a key unknown in both sections is
// listed once, at its first appearance. The check is per section: "jc" is known under [Interface]
// but ignored under [Peer].
template <std::size_t N>
void add_ignored(std::vector<std::string>& ignored, const IniSection& section,
                 const std::array<std::string_view, N>& known) {
  for (const IniEntry& entry : section.entries) {
    if (text::is_one_of(entry.key, known)) continue;
    bool listed = false;
    for (const std::string& name : ignored) listed = listed || name == entry.key;
    if (!listed) ignored.push_back(entry.key);
  }
}

// Both pointers refer to elements of the vector passed to pick_sections, so that vector must
// outlive this struct and stay unmodified. A successful pick leaves neither of them null.
struct Sections {
  const IniSection* interface = nullptr;
  const IniSection* peer = nullptr;
};

// Unknown names are refused in a pass of their own, before anything is counted, so a file with
// both an extra section and two peers reports the extra section. The second pass can then treat
// whatever is not "interface" as a peer.
ImportResultOf<Sections> pick_sections(const std::vector<IniSection>& sections) {
  for (const IniSection& section : sections) {
    if (section.name != "interface" && section.name != "peer") {
      return import_error(ImportErrorCode::UNSUPPORTED_OPTION, "[" + section.name + "]");
    }
  }
  Sections picked;
  int interfaces = 0;
  int peers = 0;
  for (const IniSection& section : sections) {
    if (section.name == "interface") {
      ++interfaces;
      picked.interface = &section;
    } else {
      ++peers;
      picked.peer = &section;
    }
  }
  // Zero and several [Interface] sections share one error, while a missing peer and a surplus of
  // peers get different codes. When a section repeats, `picked` holds the last one, but these
  // checks return before it is used.
  if (interfaces != 1) return import_error(ImportErrorCode::MALFORMED, "[Interface]");
  if (peers == 0) return import_error(ImportErrorCode::MISSING_FIELD, "[Peer]");
  if (peers > 1) return import_error(ImportErrorCode::UNSUPPORTED_OPTION, "multiple [Peer]");
  return picked;
}

// Gives three outcomes: an error when the key is repeated, an empty optional when it is absent or
// has no value, and otherwise the text. Callers therefore test twice, `!x` for the error and then
// `!*x` for absence.
ImportResultOf<std::optional<std::string>> single(const IniSection& section, std::string_view key) {
  auto value = ini_single_value(section, key);
  if (!value) return to_import_error(value.error());
  return std::move(*value);
}

// Reads and checks the [Interface] values into `out`.
ImportStatus read_interface(const IniSection& section, nlohmann::json& out) {
  auto private_key = single(section, "privatekey");
  if (!private_key) return private_key.error();
  if (!*private_key) return import_error(ImportErrorCode::MISSING_FIELD, "PrivateKey");
  if (!is_wireguard_key(**private_key)) return import_error(ImportErrorCode::INVALID_VALUE, "PrivateKey");
  out["privateKey"] = **private_key;

  const std::vector<std::string> addresses = ini_list_value(section, "address");
  if (addresses.empty()) return import_error(ImportErrorCode::MISSING_FIELD, "Address");
  std::string joined;
  for (const std::string& address : addresses) {
    if (!is_ip_or_cidr(address)) return import_error(ImportErrorCode::INVALID_VALUE, "Address");
    if (!joined.empty()) joined += ", ";
    joined += address;
  }
  out["address"] = joined;

  // DNS is optional and its items get no format check, so whatever text they hold is joined in
  // file order. With no items the "dns" key is left out rather than stored empty.
  const std::vector<std::string> dns = ini_list_value(section, "dns");
  if (!dns.empty()) {
    std::string servers;
    for (const std::string& server : dns) servers += (servers.empty() ? "" : ", ") + server;
    out["dns"] = servers;
  }

  auto mtu_text = single(section, "mtu");
  if (!mtu_text) return mtu_text.error();
  if (*mtu_text) {
    // The parser's limit is wider than the accepted range, so the bounds are tested separately:
    // 576 and 65535 pass, 575 and 65536 do not. The number is stored, so "+1420" becomes 1420.
    const auto mtu = parse_unsigned_decimal(**mtu_text, kMaxU32);
    if (!mtu || *mtu < 576 || *mtu > 65535) return import_error(ImportErrorCode::INVALID_VALUE, "MTU");
    out["mtu"] = *mtu;
  }
  return {};
}

// Reads and checks the [Peer] values into `out`; the parsed endpoint names the preview.
ImportResultOf<WireguardEndpoint> read_peer(const IniSection& section, nlohmann::json& out) {
  auto public_key = single(section, "publickey");
  if (!public_key) return public_key.error();
  if (!*public_key) return import_error(ImportErrorCode::MISSING_FIELD, "PublicKey");
  if (!is_wireguard_key(**public_key)) return import_error(ImportErrorCode::INVALID_VALUE, "PublicKey");
  out["publicKey"] = **public_key;

  auto preshared_key = single(section, "presharedkey");
  if (!preshared_key) return preshared_key.error();
  if (*preshared_key) {
    if (!is_wireguard_key(**preshared_key)) return import_error(ImportErrorCode::INVALID_VALUE, "PresharedKey");
    out["presharedKey"] = **preshared_key;
  }

  auto endpoint_text = single(section, "endpoint");
  if (!endpoint_text) return endpoint_text.error();
  if (!*endpoint_text) return import_error(ImportErrorCode::MISSING_FIELD, "Endpoint");
  // The parsed host and port serve only the label and the suggested name. The payload gets the
  // text itself.
  auto endpoint = parse_wireguard_endpoint(**endpoint_text);
  if (!endpoint) return import_error(ImportErrorCode::INVALID_VALUE, "Endpoint");
  out["endpoint"] = **endpoint_text;  // as written: "+51820" stays

  std::vector<std::string> allowed = ini_list_value(section, "allowedips");
  // A missing key and a value such as "," both give an empty list, which means routing all IPv4
  // and IPv6 traffic. The result stays a JSON array, unlike the joined address and DNS strings.
  if (allowed.empty()) allowed = {"0.0.0.0/0", "::/0"};
  for (const std::string& range : allowed) {
    if (!is_ip_or_cidr(range)) return import_error(ImportErrorCode::INVALID_VALUE, "AllowedIPs");
  }
  out["allowedIps"] = allowed;

  auto keepalive_text = single(section, "persistentkeepalive");
  if (!keepalive_text) return keepalive_text.error();
  if (*keepalive_text) {
    const auto keepalive = parse_unsigned_decimal(**keepalive_text, 65535);
    if (!keepalive) return import_error(ImportErrorCode::INVALID_VALUE, "PersistentKeepalive");
    // Zero is accepted but stored like an absent key, so a consumer sees either a value from 1 to
    // 65535 or no key.
    if (*keepalive != 0) out["persistentKeepalive"] = *keepalive;
  }
  return std::move(*endpoint);
}

}  // namespace

ImportResult import_wireguard_file(std::string_view text, std::optional<std::string_view> file_name) {
  auto sections = read_ini_sections(text);
  if (!sections) return to_import_error(sections.error());
  auto picked = pick_sections(*sections);
  if (!picked) return picked.error();
  const IniSection& interface_section = *picked->interface;
  const IniSection& peer_section = *picked->peer;

  // Runs before the keys are read, so a bad Jc is reported even when PrivateKey is missing. The
  // presence of a result selects the transport, not its content: "Jc = 0" yields an empty object
  // and still means AmneziaWG.
  auto amnezia = read_amnezia_params(interface_section.entries);
  if (!amnezia) return to_import_error(amnezia.error());
  const PayloadTransport transport = *amnezia ? PayloadTransport::kAmneziawg : PayloadTransport::kWg;

  nlohmann::json interface_json = nlohmann::json::object();
  if (auto r = read_interface(interface_section, interface_json); !r) return r.error();
  if (*amnezia) interface_json["amnezia"] = std::move(**amnezia);
  nlohmann::json peer_json = nlohmann::json::object();
  auto endpoint = read_peer(peer_section, peer_json);
  if (!endpoint) return endpoint.error();

  ImportPreview preview;
  // Interface keys go in first, which fixes the order of the list the user gets.
  add_ignored(preview.ignored_parameters, interface_section, kInterfaceKeys);
  add_ignored(preview.ignored_parameters, peer_section, kPeerKeys);
  preview.transport = transport;
  preview.protocol_display_name = transport == PayloadTransport::kWg ? "WireGuard" : "AmneziaWG";
  preview.endpoint_label = format_endpoint_label(endpoint->host, endpoint->port);
  std::optional<std::string> name;
  if (file_name) name = clean_display_name(file_stem(*file_name));
  // The fallback applies when there is no file name or when cleaning leaves nothing of it. It uses
  // the bare host, so an IPv6 address appears here without the brackets it has in the label.
  preview.suggested_name = name ? *name : preview.protocol_display_name + " " + endpoint->host;
  preview.payload = make_config_payload(
      transport, nlohmann::json{{"interface", std::move(interface_json)}, {"peer", std::move(peer_json)}});
  return preview;
}

}  // namespace zorv::importer
