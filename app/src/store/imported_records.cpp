#include "store/imported_records.hpp"

#include <utility>
#include <vector>

#include "import/protocol.hpp"
#include "json/json_text.hpp"
#include "store/fingerprint.hpp"
#include "store/sealed_payload.hpp"
#include "store/stored_records.hpp"
#include "text.hpp"

namespace zorv::store {
namespace {

constexpr char32_t kFirstRegionalIndicator = 0x1F1E6;
constexpr char32_t kLastRegionalIndicator = 0x1F1FF;

bool is_regional_indicator(char32_t c) { return c >= kFirstRegionalIndicator && c <= kLastRegionalIndicator; }

char letter_of(char32_t indicator) { return static_cast<char>('A' + (indicator - kFirstRegionalIndicator)); }

}  // namespace

Result<std::string> imported_config_id(const VaultKey& key, std::string_view list_id, const nlohmann::json& payload) {
  auto fingerprint = compute_fingerprint(key, json::to_json_text(payload));
  if (!fingerprint) return fingerprint.error();
  std::string id(list_id);
  id += ':';
  id += *fingerprint;
  return id;
}

std::optional<std::string> country_code_from_name(std::string_view name) {
  const std::optional<std::u32string> scalars = text::decode_utf8(text::to_valid_utf8(name));
  if (!scalars) return std::nullopt;
  for (std::size_t i = 0; i + 1 < scalars->size(); ++i) {
    if (is_regional_indicator((*scalars)[i]) && is_regional_indicator((*scalars)[i + 1])) {
      return std::string{letter_of((*scalars)[i]), letter_of((*scalars)[i + 1])};
    }
  }
  return std::nullopt;
}

Result<std::optional<std::string>> build_imported_records(StoreData& data, const VaultKey& key,
                                                          std::string_view list_id, ParsedServerList parsed,
                                                          std::int64_t now_ms) {
  std::vector<ConfigRecord> fresh;
  fresh.reserve(parsed.entries.size());
  for (ServerListEntry& entry : parsed.entries) {
    auto made_id = imported_config_id(key, list_id, entry.payload);
    if (!made_id) return made_id.error();
    std::string config_id = std::move(*made_id);
    if (find_record(std::span<const ConfigRecord>(fresh), config_id) != nullptr) continue;
    // A configuration still in the list keeps its record exactly, history and sealed payload
    // included; nothing of the new fetch is taken over.
    if (const ConfigRecord* stored = find_record(std::span<const ConfigRecord>(data.records), config_id)) {
      fresh.push_back(*stored);
      continue;
    }
    const std::string_view transport = transport_name(entry.transport);
    auto sealed = seal_config_payload(key, config_id, /*user_imported=*/true, kUserPayloadFormat, entry.payload);
    if (!sealed) return sealed.error();

    ConfigRecord record;
    record.origin = RecordOrigin::kUserImported;
    record.management_policy = ManagementPolicy::kLocalManaged;
    record.protocol = protocol_from_transport(transport).value_or(Protocol::kXray);
    record.transport = std::string(transport);
    record.country_code = country_code_from_name(entry.suggested_name);
    record.display_name = std::move(entry.suggested_name);
    record.encrypted_payload = std::move(*sealed);
    record.payload_format = std::string(kUserPayloadFormat);
    record.fingerprint = config_id.substr(list_id.size() + 1);
    record.selection_policy = RecordSelectionPolicy::kManualOnly;
    record.status = RecordStatus::kActive;
    record.server_priority = 0;
    record.received_at = now_ms;
    record.expires_at = parsed.expires_at;
    record.import_source = ImportSource::kUri;
    record.endpoint_label = std::move(entry.endpoint_label);
    record.server_list_id = std::string(list_id);
    record.created_at = now_ms;
    record.updated_at = now_ms;
    record.config_id = std::move(config_id);
    fresh.push_back(std::move(record));
  }

  std::optional<std::string> first_id;
  if (!fresh.empty()) first_id = fresh.front().config_id;

  std::erase_if(data.records, [&](const ConfigRecord& r) { return r.server_list_id && *r.server_list_id == list_id; });
  data.records.insert(data.records.end(), std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));

  if (ServerList* const list = find_server_list(data.server_lists, list_id)) {
    list->expires_at = parsed.expires_at;
    list->title = std::move(parsed.title);
    list->access = std::move(parsed.access);
    list->node_tiers = std::move(parsed.node_tiers);
    list->node_selection = std::move(parsed.node_selection);
    list->fetched_at = now_ms;
    list->last_error.reset();
    list->skipped = parsed.skipped;
  }

  repair_imported_selection(data);
  return first_id;
}

}  // namespace zorv::store
