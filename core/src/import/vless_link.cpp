#include "import/vless_link.hpp"

#include <algorithm>

#include "import/display_text.hpp"
#include "import/handlers.hpp"
#include "import/link_options.hpp"
#include "import/tls_params.hpp"
#include "import/transport_params.hpp"
#include "import/uuid_shape.hpp"
#include "text.hpp"

namespace zorv::importer {
namespace {

using enum ImportErrorCode;

bool is_transport_network(std::string_view network) {
  return network == "ws" || network == "grpc" || network == "httpupgrade";
}

// The combinations this client imports; anything else is named back to the user as a pair.
ImportStatus check_combination(std::string_view security, std::string_view network, std::string_view flow) {
  if (security == "reality") {
    if (network == "tcp" || network == "grpc") return {};
    return unsupported_pair_error(network, security);
  }
  if (security != "" && security != "none" && security != "tls") return unsupported_pair_error(network, security);
  if (network == "tcp") {
    if (security != "tls") return unsupported_pair_error(network, security);
    if (!flow.empty() && flow != kVisionFlow) return import_error(UNSUPPORTED_OPTION, "flow=" + std::string(flow));
    return {};
  }
  if (is_transport_network(network)) {
    if (!flow.empty()) return import_error(UNSUPPORTED_OPTION, "flow");
    return {};
  }
  return unsupported_pair_error(network, security);
}

KnownKeyLists known_keys(const QueryMap& query, bool tls, const std::optional<TransportBlock>& transport) {
  const KeyList consumed = transport ? transport->consumed_keys : KeyList{};
  KnownKeyLists known({kVlessParamKeys, kTlsParamKeys, consumed});
  if (tls) return known;
  // Without TLS a set TLS option had no effect: say so, unless the transport used the key.
  for (std::string_view key : kTlsParamKeys) {
    const bool consumed_by_transport = std::find(consumed.begin(), consumed.end(), key) != consumed.end();
    if (!consumed_by_transport && is_tls_param_set(query, key)) known.exclude(key);
  }
  return known;
}

}  // namespace

ImportError unsupported_pair_error(std::string_view network, std::string_view security) {
  return import_error(UNSUPPORTED_OPTION, "type=" + std::string(network) +
                                              ", security=" + std::string(security.empty() ? "none" : security));
}

ImportResult import_vless_link(const ShareLink& link) {
  if (!link.user_info || text::is_blank(*link.user_info)) return import_error(MISSING_FIELD, "uuid");
  const std::string& uuid = *link.user_info;
  if (!has_uuid_shape(uuid)) return import_error(INVALID_VALUE, "uuid");
  if (!link.port) return import_error(MISSING_FIELD, "port");
  const std::uint16_t port = *link.port;
  const QueryMap& query = link.query;

  if (const std::string encryption = query_value_lowered(query, "encryption");
      !encryption.empty() && encryption != "none") {
    return import_error(UNSUPPORTED_OPTION, "encryption");
  }
  if (const std::string header = query_value_lowered(query, "headertype"); !header.empty() && header != "none") {
    return import_error(UNSUPPORTED_OPTION, "headerType=" + header);
  }

  const std::string security = query_value_lowered(query, "security");
  std::string network = query_value_lowered(query, "type");
  if (network.empty() || network == "raw") network = "tcp";
  const std::string_view flow = query_value(query, "flow").value_or("");

  if (auto combination = check_combination(security, network, flow); !combination) {
    return std::move(combination).error();
  }
  if (security == "reality") return build_vless_reality(link, uuid, port, network, flow);
  const bool tls = security == "tls";

  auto server = read_tls_params(link.host, port, tls, query);
  if (!server) return std::move(server).error();
  const auto insecure_entry = server->find("allowInsecure");
  const bool insecure = insecure_entry != server->end() && insecure_entry->is_boolean() && insecure_entry->get<bool>();

  auto transport = read_transport_params(network, query, *server);
  if (!transport) return std::move(transport).error();

  nlohmann::json config = nlohmann::json::object();
  config["transport"] = "XRAY";
  config["protocol"] = "vless";
  config["network"] = network;
  config["security"] = tls ? "tls" : "none";
  config["server"] = std::move(*server);
  config["user"]["uuid"] = uuid;
  if (!flow.empty() || network == "ws") config["flow"] = flow;
  if (*transport) config[std::string((*transport)->config_key)] = std::move((*transport)->block);

  ImportPreview preview = finish_link_import(link, PayloadTransport::kXray, std::move(config), port,
                                             known_keys(query, tls, *transport), insecure);
  if (auto name = clean_display_name(link.fragment)) {
    preview.suggested_name = std::move(*name);
  } else if (network == "ws") {
    preview.suggested_name = "VLESS WebSocket " + link.host;
  } else {
    preview.suggested_name = preview.protocol_display_name + " " + link.host;
  }
  return preview;
}

}  // namespace zorv::importer
