#include "store/catalog_record.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <vector>

#include "json/json_guard.hpp"
#include "mapper/map_envelope.hpp"
#include "store/records_config.hpp"
#include "store/sealed_payload.hpp"
#include "text.hpp"

namespace zorv::store {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kKeyTransport = "transport";
constexpr std::string_view kKeyServerConfigId = "serverConfigId";
constexpr std::string_view kKeyNodeId = "nodeId";
constexpr std::string_view kKeyRevision = "revision";
constexpr std::string_view kKeyProtocol = "protocol";
constexpr std::string_view kKeyStatus = "status";
constexpr std::string_view kKeyConfig = "config";
constexpr std::string_view kKeyCountryCode = "countryCode";
constexpr std::string_view kKeyCity = "city";
constexpr std::string_view kKeyNodeName = "nodeName";
constexpr std::string_view kKeyDisplayName = "displayName";
constexpr std::string_view kKeySelectionPolicy = "selectionPolicy";
constexpr std::string_view kKeyServerPriority = "serverPriority";

constexpr std::string_view kServerConfigIdPrefix = "zorv-v1";
constexpr std::string_view kXhttpTransport = "XRAY_XHTTP";
constexpr std::size_t kMaxNodeIdDigits = 16;
constexpr std::size_t kMaxNodeNameBytes = 64;
constexpr std::size_t kMaxDisplayNameScalars = 128;
constexpr std::uint64_t kMaxRevision = std::numeric_limits<std::uint32_t>::max();

struct CatalogTransport {
  std::string_view name;
  Protocol protocol;
};
constexpr std::array<CatalogTransport, 5> kCatalogTransports = {{
    {"WG", Protocol::kWireguard},
    {"XRAY", Protocol::kXray},
    {"TUIC", Protocol::kTuic},
    {"HYSTERIA2", Protocol::kHysteria2},
    {kXhttpTransport, Protocol::kXray},
}};

CatalogRecordError invalid(std::string_view field) {
  return {CatalogRecordErrorKind::kInvalidField, std::string(field)};
}

const Json* member(const Json& item, std::string_view key) {
  if (!item.is_object()) return nullptr;
  const auto it = item.find(key);
  return it == item.end() ? nullptr : &*it;
}

const std::string* string_member(const Json& item, std::string_view key) {
  const Json* value = member(item, key);
  return value && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

bool is_ascii_digits(std::string_view s, std::size_t max_digits) {
  if (s.empty() || s.size() > max_digits) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::vector<std::string_view> split_at_colons(std::string_view s) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t colon = s.find(':');
    parts.push_back(s.substr(0, colon));
    if (colon == std::string_view::npos) return parts;
    s.remove_prefix(colon + 1);
  }
}

// A JSON integer from 1 to 2^32 - 1; fractions (1.0 included) never count.
std::optional<std::uint32_t> read_revision(const Json* value) {
  if (value == nullptr || !value->is_number_integer()) return std::nullopt;
  if (value->is_number_unsigned()) {
    const auto v = value->get<std::uint64_t>();
    if (v < 1 || v > kMaxRevision) return std::nullopt;
    return static_cast<std::uint32_t>(v);
  }
  const auto v = value->get<std::int64_t>();
  if (v < 1 || static_cast<std::uint64_t>(v) > kMaxRevision) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

// A JSON integer within the signed 64-bit range, else 0.
std::int64_t read_server_priority(const Json* value) {
  if (value == nullptr || !value->is_number_integer()) return 0;
  if (value->is_number_unsigned()) {
    const auto v = value->get<std::uint64_t>();
    return v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ? 0 : static_cast<std::int64_t>(v);
  }
  return value->get<std::int64_t>();
}

// A string, trimmed; empty and "null" count as absent.
std::optional<std::string> optional_text(const Json& item, std::string_view key) {
  const std::string* value = string_member(item, key);
  if (value == nullptr) return std::nullopt;
  const std::string_view trimmed = text::trim(*value);
  if (trimmed.empty() || trimmed == "null") return std::nullopt;
  return std::string(trimmed);
}

std::optional<std::string> country_code_of(std::optional<std::string> text) {
  if (!text) return std::nullopt;
  std::string code = text::to_ascii_upper(*text);
  if (code.size() != 2) return std::nullopt;
  for (char c : code) {
    if (c < 'A' || c > 'Z') return std::nullopt;
  }
  return code;
}

bool is_node_name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

std::optional<std::string> filtered_node_name(const std::optional<std::string>& text) {
  if (!text || text->size() > kMaxNodeNameBytes) return std::nullopt;
  for (char c : *text) {
    if (!is_node_name_char(c)) return std::nullopt;
  }
  return text;
}

std::string display_name_of(std::optional<std::string> display_name, const std::optional<std::string>& node_name,
                            std::string_view transport, std::string_view node_id) {
  std::string name;
  if (display_name) {
    name = std::move(*display_name);
  } else if (node_name) {
    name = *node_name;
  } else {
    name.append(transport).append(" / ").append(node_id);
  }
  // Strings from a parsed document are valid UTF-8 already; a hand-built value may not be.
  if (!text::is_valid_utf8(name)) name = text::to_valid_utf8(name);
  return std::string(text::cut_scalars(name, kMaxDisplayNameScalars));
}

std::optional<std::string> invalid_reason_of(const Json& payload) {
  const std::optional<mapper::MapperError> error = mapper::try_map_envelope(payload);
  if (!error) return std::nullopt;
  return error->kind == mapper::MapperErrorKind::kUnsupportedTransport ? "UNSUPPORTED_TRANSPORT" : "CONFIG_INVALID";
}

}  // namespace

bool is_valid_server_config_id(std::string_view server_config_id, std::string_view transport) {
  const std::vector<std::string_view> parts = split_at_colons(server_config_id);
  if (parts.size() != 4 || parts[0] != kServerConfigIdPrefix || parts[1] != transport) return false;
  if (!is_ascii_digits(parts[2], 10) || parts[2].front() == '0') return false;
  if (!is_ascii_digits(parts[3], 10) || (parts[3].size() > 1 && parts[3].front() == '0')) return false;
  return parts[3] == "0" || transport == kXhttpTransport;
}

Result<ConfigRecord, CatalogRecordError> build_catalog_record(const VaultKey& key, const Json& item,
                                                              std::int64_t now_ms) {
  const std::string* transport = string_member(item, kKeyTransport);
  if (transport == nullptr) return invalid(kKeyTransport);
  const std::string* server_config_id = string_member(item, kKeyServerConfigId);
  if (server_config_id == nullptr || !is_valid_server_config_id(*server_config_id, *transport)) {
    return invalid(kKeyServerConfigId);
  }
  const std::string* node_id = string_member(item, kKeyNodeId);
  if (node_id == nullptr || !is_ascii_digits(*node_id, kMaxNodeIdDigits)) return invalid(kKeyNodeId);
  const std::optional<std::uint32_t> revision = read_revision(member(item, kKeyRevision));
  if (!revision) return invalid(kKeyRevision);

  const Json* protocol_value = member(item, kKeyProtocol);
  auto protocol = parse_protocol(protocol_value ? *protocol_value : Json());
  if (!protocol) return invalid(kKeyProtocol);
  const auto catalog_transport =
      std::ranges::find(kCatalogTransports, std::string_view(*transport), &CatalogTransport::name);
  if (catalog_transport == kCatalogTransports.end()) return invalid(kKeyTransport);
  if (*protocol != catalog_transport->protocol) return invalid(kKeyProtocol);

  const Json* status_value = member(item, kKeyStatus);
  auto status = parse_record_status(status_value ? *status_value : Json());
  if (!status ||
      (*status != RecordStatus::kActive && *status != RecordStatus::kRevoked && *status != RecordStatus::kDisabled)) {
    return invalid(kKeyStatus);
  }

  Json payload = Json::object();
  payload["transport"] = *transport;
  std::optional<std::string> invalid_reason;
  if (*status == RecordStatus::kActive) {
    const Json* config = member(item, kKeyConfig);
    if (config == nullptr || !config->is_object()) return invalid(kKeyConfig);
    // Measured before the copy, which recurses: a config that the sealed payload could not hold
    // (it would never open again) is refused here instead.
    if (json::is_nested_deeper_than(*config, kMaxPayloadDepth - 1)) return invalid(kKeyConfig);
    payload["config"] = *config;
    invalid_reason = invalid_reason_of(payload);
  } else {
    // A withdrawn configuration keeps nothing of what the item may still carry.
    payload["config"] = Json::object();
  }

  auto sealed = seal_config_payload(key, *server_config_id, /*user_imported=*/false, kCatalogPayloadFormat, payload);
  if (!sealed) return CatalogRecordError{CatalogRecordErrorKind::kSeal, std::string(sealed.error().code.text())};

  const std::optional<std::string> node_name_text = optional_text(item, kKeyNodeName);
  const std::string* selection_policy = string_member(item, kKeySelectionPolicy);

  ConfigRecord record;
  record.config_id = *server_config_id;
  record.origin = RecordOrigin::kZorvManaged;
  record.management_policy = ManagementPolicy::kServerManaged;
  record.protocol = *protocol;
  record.transport = *transport;
  record.location_id = *node_id;
  record.country_code = country_code_of(optional_text(item, kKeyCountryCode));
  record.city_code = optional_text(item, kKeyCity);
  record.node_id = *node_id;
  record.node_name = filtered_node_name(node_name_text);
  record.server_config_id = *server_config_id;
  record.revision = *revision;
  record.display_name = display_name_of(optional_text(item, kKeyDisplayName), node_name_text, *transport, *node_id);
  record.encrypted_payload = std::move(*sealed);
  record.payload_format = std::string(kCatalogPayloadFormat);
  record.selection_policy = selection_policy != nullptr && *selection_policy == "MANUAL_ONLY"
                                ? RecordSelectionPolicy::kManualOnly
                                : RecordSelectionPolicy::kAuto;
  record.status = *status;
  record.server_priority = read_server_priority(member(item, kKeyServerPriority));
  record.received_at = now_ms;
  record.invalid_reason = std::move(invalid_reason);
  record.created_at = now_ms;
  record.updated_at = now_ms;
  return record;
}

}  // namespace zorv::store
