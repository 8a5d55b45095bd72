#include "store/records_config.hpp"

#include "store/store_record.hpp"

namespace zorv::store {
namespace {

using enum FieldKind;

constexpr std::array kConfigRecordFields = {
    field<&ConfigRecord::config_id>("configId", kRequired),
    field<&ConfigRecord::origin>("origin", kRequired),
    field<&ConfigRecord::management_policy>("managementPolicy", kRequired),
    field<&ConfigRecord::protocol>("protocol", kRequired),
    field<&ConfigRecord::transport>("transport", kRequired),
    field<&ConfigRecord::location_id>("locationId", kOptional),
    field<&ConfigRecord::country_code>("countryCode", kOptional),
    field<&ConfigRecord::city_code>("cityCode", kOptional),
    field<&ConfigRecord::node_id>("nodeId", kOptional),
    field<&ConfigRecord::node_name>("nodeName", kOptional),
    field<&ConfigRecord::server_config_id>("serverConfigId", kOptional),
    field<&ConfigRecord::revision>("revision", kOptional),
    field<&ConfigRecord::display_name>("displayName", kRequired),
    field<&ConfigRecord::encrypted_payload>("encryptedPayload", kRequired),
    field<&ConfigRecord::payload_format>("payloadFormat", kRequired),
    field<&ConfigRecord::fingerprint>("fingerprint", kOptional),
    field<&ConfigRecord::selection_policy>("selectionPolicy", kRequired),
    field<&ConfigRecord::status>("status", kRequired),
    field<&ConfigRecord::server_priority>("serverPriority", kRequired),
    field<&ConfigRecord::received_at>("receivedAt", kOptional),
    field<&ConfigRecord::expires_at>("expiresAt", kOptional),
    field<&ConfigRecord::last_used_at>("lastUsedAt", kOptional),
    field<&ConfigRecord::invalid_reason>("invalidReason", kOptional),
    field<&ConfigRecord::import_source>("importSource", kOptional),
    field<&ConfigRecord::endpoint_label>("endpointLabel", kOptional),
    field<&ConfigRecord::server_list_id>("serverListId", kOptional),
    field<&ConfigRecord::created_at>("createdAt", kRequired),
    field<&ConfigRecord::updated_at>("updatedAt", kRequired),
};
constexpr RecordForm<ConfigRecord> kConfigRecordForm{"ConfigRecord", kConfigRecordFields};

}  // namespace

ZORV_STORE_RECORD_CODEC(ConfigRecord, kConfigRecordForm)

Result<Protocol> parse_protocol(const nlohmann::json& value) { return read_json_value_as<Protocol>(value); }

Result<RecordStatus> parse_record_status(const nlohmann::json& value) {
  return read_json_value_as<RecordStatus>(value);
}

Result<ImportSource> parse_import_source(const nlohmann::json& value) {
  return read_json_value_as<ImportSource>(value);
}

void serialize_protocol(zorv::json::OrderedJsonWriter& writer, Protocol protocol) {
  writer.text(protocol_name(protocol));
}

}  // namespace zorv::store
