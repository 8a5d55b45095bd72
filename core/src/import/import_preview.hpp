// The result of a successful import, and the last step the share-link handlers share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "import/link_options.hpp"
#include "import/protocol.hpp"
#include "import/share_link.hpp"

namespace zorv::importer {

struct ImportPreview {
  std::string suggested_name;
  std::string endpoint_label;                   // "host:port", "[v6]:port"
  std::vector<std::string> ignored_parameters;  // option names only, never values
  std::string protocol_display_name;
  nlohmann::json payload;  // the ConfigPayload; stays in the back end, never sent to the page
  bool insecure_tls = false;
  bool requires_credentials = false;
  PayloadTransport transport = PayloadTransport::kXray;
};

using ImportResult = ImportResultOf<ImportPreview>;

// The page's record: exactly "transport", "suggestedName", "endpointLabel", "insecureTls",
// "ignoredParameters", "protocolDisplayName", "requiresCredentials", in that order; no payload.
nlohmann::ordered_json import_preview_page_json(const ImportPreview& preview);

// "VLESS Reality", "VMess", "Trojan", "Hysteria2", "TUIC", "Shadowsocks"; the file formats name
// themselves ("WireGuard", "AmneziaWG", "OpenVPN").
std::string_view base_display_name(PayloadTransport transport);

// The protocol as shown, chosen from the transport and the config's "network" and "security".
std::string protocol_display_name(PayloadTransport transport, const nlohmann::json& config);

// Wraps `config` into the payload and fills the preview; requiresCredentials is false.
ImportPreview build_import_preview(PayloadTransport transport, nlohmann::json config, std::string suggested_name,
                                   std::string endpoint_label, bool insecure_tls,
                                   std::vector<std::string> ignored_parameters);

// Query keys outside `known` become ignoredParameters (byte order, once); the name is the cleaned
// fragment, else the base display name, a space and the host; the label is host and port.
ImportPreview finish_link_import(const ShareLink& link, PayloadTransport transport, nlohmann::json config,
                                 std::uint16_t port, const KnownKeys& known, bool insecure_tls);
ImportPreview finish_link_import(const ShareLink& link, PayloadTransport transport, nlohmann::json config,
                                 std::uint16_t port, const KnownKeyLists& known, bool insecure_tls);

}  // namespace zorv::importer
