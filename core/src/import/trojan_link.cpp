#include <array>

#include "import/display_text.hpp"
#include "import/handlers.hpp"
#include "import/link_options.hpp"
#include "import/tls_params.hpp"
#include "import/transport_params.hpp"

namespace zorv::importer {
namespace {

using enum ImportErrorCode;

constexpr std::array<std::string_view, 7> kTrojanParamKeys = {"type",       "security", "headertype", "flow",
                                                              "encryption", "peer",     "ws"};
constexpr std::array<std::string_view, 1> kWsPathAlias = {"wspath"};

bool is_trojan_network(std::string_view network) {
  return network == "tcp" || network == "ws" || network == "grpc" || network == "httpupgrade";
}

// Refusals that need only the link's own query, in the order users meet them in the message.
ImportStatus check_trojan_options(const QueryMap& query, std::string_view network) {
  if (const std::string security = query_value_lowered(query, "security"); !security.empty() && security != "tls") {
    return import_error(UNSUPPORTED_OPTION, "security=" + security);
  }
  if (!is_trojan_network(network)) return import_error(UNSUPPORTED_OPTION, "type=" + std::string(network));
  if (const std::string header = query_value_lowered(query, "headertype"); !header.empty() && header != "none") {
    return import_error(UNSUPPORTED_OPTION, "headerType=" + header);
  }
  if (has_non_empty(query, "flow")) return import_error(UNSUPPORTED_OPTION, "flow");
  if (const std::string encryption = query_value_lowered(query, "encryption");
      !encryption.empty() && encryption != "none") {
    return import_error(UNSUPPORTED_OPTION, "encryption");
  }
  if (parse_query_flag(query_value(query, "ws")) && network != "ws") return import_error(UNSUPPORTED_OPTION, "ws");
  return {};
}

}  // namespace

ImportResult import_trojan_link(const ShareLink& link) {
  if (!link.user_info || link.user_info->empty()) return import_error(MISSING_FIELD, "password");
  if (!link.port) return import_error(MISSING_FIELD, "port");
  const std::uint16_t port = *link.port;

  // The shared readers see the older parameter names under the current ones; the ignored list is
  // still computed from what the link itself carried.
  const QueryMap& query = link.query;
  std::string network = query_value_lowered(query, "type");
  if (network.empty() || network == "raw") network = "tcp";
  if (auto options = check_trojan_options(query, network); !options) return std::move(options).error();

  // The copy is only made when an older name has to be mapped (most links need none).
  const bool wspath_used = network == "ws" && !has_non_empty(query, "path") && has_non_empty(query, "wspath");
  const bool peer_used = !has_non_empty(query, "sni") && has_non_empty(query, "peer");
  std::optional<QueryMap> copy;
  if (wspath_used || peer_used) {
    copy = query;
    if (wspath_used) (*copy)["path"] = query.at("wspath");
    if (peer_used) (*copy)["sni"] = query.at("peer");
  }
  const QueryMap& working = copy ? *copy : query;

  auto server = read_tls_params(link.host, port, true, working);
  if (!server) return std::move(server).error();
  const auto insecure_entry = server->find("allowInsecure");
  const bool insecure = insecure_entry != server->end() && insecure_entry->is_boolean() && insecure_entry->get<bool>();

  auto transport = read_transport_params(network, working, *server);
  if (!transport) return std::move(transport).error();

  nlohmann::json config = nlohmann::json::object();
  config["transport"] = "TROJAN";
  config["protocol"] = "trojan";
  config["network"] = network;
  config["security"] = "tls";
  config["server"] = std::move(*server);
  config["user"]["password"] = *link.user_info;
  const KeyList consumed = *transport ? (*transport)->consumed_keys : KeyList{};
  if (*transport) config[std::string((*transport)->config_key)] = std::move((*transport)->block);

  const KnownKeyLists known(
      {kTrojanParamKeys, wspath_used ? KeyList{kWsPathAlias} : KeyList{}, kTlsParamKeys, consumed});
  ImportPreview preview = finish_link_import(link, PayloadTransport::kTrojan, std::move(config), port, known, insecure);
  if (auto name = clean_display_name(link.fragment)) {
    preview.suggested_name = std::move(*name);
  } else {
    preview.suggested_name = preview.protocol_display_name + " " + link.host;
  }
  return preview;
}

}  // namespace zorv::importer
