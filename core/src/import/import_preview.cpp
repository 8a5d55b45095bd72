/*
 * Turns the parsed parts of an import into an ImportPreview. A share link enters through
 * finish_link_import, whose two overloads feed one template; it settles the name, the label and
 * the ignored keys, then calls build_import_preview. There the protocol name is read from the
 * config before the config moves into the payload. import_preview_page_json copies the fields
 * meant for the page and leaves the payload behind.
 */
#include "import/import_preview.hpp"

#include "import/config_payload.hpp"
#include "import/display_text.hpp"

namespace zorv::importer {
namespace {

// The result is a view into the string held by `config`, or the fallback itself, so it must not
// outlive them. A wrong type counts as missing: a "network" of 5 read with the fallback "tcp"
// gives "tcp".
std::string_view string_at(const nlohmann::json& config, std::string_view key, std::string_view fallback) {
  if (!config.is_object()) return fallback;
  const auto it = config.find(key);
  if (it == config.end() || !it->is_string()) return fallback;
  return it->get_ref<const std::string&>();
}

// Security is weighed only within the chosen network, so ws with reality is still "VLESS
// WebSocket". A network not named here, tcp included, reaches the last line, where everything but
// tls reads as Reality.
std::string vless_display_name(std::string_view network, std::string_view security) {
  if (network == "ws") return security == "tls" ? "VLESS WebSocket + TLS" : "VLESS WebSocket";
  if (network == "grpc") return security == "reality" ? "VLESS Reality gRPC" : "VLESS gRPC";
  if (network == "httpupgrade") return "VLESS HTTPUpgrade";
  return security == "tls" ? "VLESS TLS" : "VLESS Reality";
}

}  // namespace

nlohmann::ordered_json import_preview_page_json(const ImportPreview& preview) {
  nlohmann::ordered_json out;
  // ordered_json keeps insertion order, so the order of these assignments is the order of the
  // members in the written text.
  out["transport"] = std::string(transport_name(preview.transport));
  out["suggestedName"] = preview.suggested_name;
  out["endpointLabel"] = preview.endpoint_label;
  out["insecureTls"] = preview.insecure_tls;
  out["ignoredParameters"] = preview.ignored_parameters;
  out["protocolDisplayName"] = preview.protocol_display_name;
  out["requiresCredentials"] = preview.requires_credentials;
  return out;
}

std::string_view base_display_name(PayloadTransport transport) {
  // There is no default label, so a compiler that checks switches over enums can point out a
  // transport added without a name.
  switch (transport) {
    case PayloadTransport::kWg:
      return "WireGuard";
    case PayloadTransport::kXray:
      return "VLESS Reality";
    case PayloadTransport::kVmess:
      return "VMess";
    case PayloadTransport::kTrojan:
      return "Trojan";
    case PayloadTransport::kHysteria2:
      return "Hysteria2";
    case PayloadTransport::kTuic:
      return "TUIC";
    case PayloadTransport::kShadowsocks:
      return "Shadowsocks";
    case PayloadTransport::kAmneziawg:
      return "AmneziaWG";
    case PayloadTransport::kOpenvpn:
      return "OpenVPN";
  }
  return "";
}

std::string protocol_display_name(PayloadTransport transport, const nlohmann::json& config) {
  const std::string_view network = string_at(config, "network", "tcp");
  // An absent or non-string security matches no row that names one.
  const std::string_view security = string_at(config, "security", "");
  const std::string base(base_display_name(transport));
  switch (transport) {
    case PayloadTransport::kXray:
      return vless_display_name(network, security);
    case PayloadTransport::kVmess:
    case PayloadTransport::kTrojan:
      if (network == "grpc") return base + " gRPC";
      if (network == "httpupgrade") return base + " HTTPUpgrade";
      // VMess over ws falls through to the bare base name; of these two, only Trojan has a
      // WebSocket form.
      if (transport == PayloadTransport::kTrojan && network == "ws") return "Trojan WebSocket";
      return base;
    default:
      return base;
  }
}

ImportPreview build_import_preview(PayloadTransport transport, nlohmann::json config, std::string suggested_name,
                                   std::string endpoint_label, bool insecure_tls,
                                   std::vector<std::string> ignored_parameters) {
  ImportPreview preview;
  // Must come before the payload is made: that step moves `config` away, and the network and
  // security could no longer be read from it.
  preview.protocol_display_name = protocol_display_name(transport, config);
  preview.payload = make_config_payload(transport, std::move(config));
  preview.suggested_name = std::move(suggested_name);
  preview.endpoint_label = std::move(endpoint_label);
  preview.insecure_tls = insecure_tls;
  preview.ignored_parameters = std::move(ignored_parameters);
  preview.requires_credentials = false;
  preview.transport = transport;
  return preview;
}

namespace {

// Asks only contains() of Known, so the key set and the list-backed lookup share one body.
template <class Known>
ImportPreview finish_with(const ShareLink& link, PayloadTransport transport, nlohmann::json config, std::uint16_t port,
                          const Known& known, bool insecure_tls) {
  std::vector<std::string> ignored;
  for (const auto& [key, value] : link.query) {
    if (!known.contains(key)) ignored.push_back(key);
  }
  std::string name;
  // A fragment of nothing but blanks and control characters cleans to no name and takes the
  // fallback, like a missing one. For Trojan and the host 2001:db8::1 that is "Trojan
  // 2001:db8::1", with brackets only in the label.
  if (auto cleaned = clean_display_name(link.fragment)) {
    name = std::move(*cleaned);
  } else {
    name = std::string(base_display_name(transport)) + " " + link.host;
  }
  return build_import_preview(transport, std::move(config), std::move(name), format_endpoint_label(link.host, port),
                              insecure_tls, std::move(ignored));
}

}  // namespace

ImportPreview finish_link_import(const ShareLink& link, PayloadTransport transport, nlohmann::json config,
                                 std::uint16_t port, const KnownKeys& known, bool insecure_tls) {
  return finish_with(link, transport, std::move(config), port, known, insecure_tls);
}

ImportPreview finish_link_import(const ShareLink& link, PayloadTransport transport, nlohmann::json config,
                                 std::uint16_t port, const KnownKeyLists& known, bool insecure_tls) {
  return finish_with(link, transport, std::move(config), port, known, insecure_tls);
}

}  // namespace zorv::importer
