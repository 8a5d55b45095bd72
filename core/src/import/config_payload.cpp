#include "import/config_payload.hpp"

#include "json/json_text.hpp"

namespace zorv::importer {

nlohmann::json make_config_payload(PayloadTransport transport, nlohmann::json config) {
  nlohmann::json payload = nlohmann::json::object();
  payload[std::string(kPayloadTransportKey)] = std::string(transport_name(transport));
  payload[std::string(kPayloadConfigKey)] = std::move(config);
  return payload;
}

nlohmann::json to_payload_json(const ConfigPayload& payload) {
  return make_config_payload(payload.transport, payload.config);
}

std::optional<ConfigPayload> read_config_payload(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto transport = value.find(kPayloadTransportKey);
  const auto config = value.find(kPayloadConfigKey);
  if (transport == value.end() || config == value.end()) return std::nullopt;
  if (!transport->is_string() || !config->is_object()) return std::nullopt;
  const auto parsed = parse_transport_name(transport->get_ref<const std::string&>());
  if (!parsed) return std::nullopt;
  return ConfigPayload{*parsed, *config};
}

std::string config_payload_text(const nlohmann::json& payload) { return json::to_json_text(payload); }

}  // namespace zorv::importer
