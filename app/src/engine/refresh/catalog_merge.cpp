/*
 * Decides whether a catalogue reply may be merged, folds its items into a vector of records and
 * revokes the records it leaves out. The check has to pass first, because the other two walk
 * `items` as an array. The merge finds records through an index of ids, the revocation through a
 * set of listed ids. Both change the caller's vector in place and judge "the future" by the time
 * passed in.
 */
#include "engine/refresh/catalog_merge.hpp"

#include <unordered_map>
#include <unordered_set>

#include "services/reply_members.hpp"
#include "store/catalog_record.hpp"

namespace zorv::engine {
namespace {

constexpr std::int64_t kCatalogSchemaVersion = 2;
constexpr std::string_view kUpsertOnly = "UPSERT_ONLY";
constexpr std::string_view kStoreFailed = "STORE_FAILED";

std::string invalid_snapshot(std::string_view field) {
  return std::string(kInvalidSnapshotPrefix) + std::string(field);
}

// Whether the stored record stays instead of the one just built.
bool keeps_stored(const ConfigRecord& stored, const ConfigRecord& built, std::int64_t now_ms) {
  if (stored.origin == RecordOrigin::kUserImported) return true;
  // Only a strictly higher revision stays: stored 5 beats built 3, while 5 against 5 lets the item
  // in. A stored record without a revision goes on to the time check.
  if (stored.revision && *stored.revision > built.revision.value_or(0)) return true;
  return stored.received_at && *stored.received_at > now_ms;
}

}  // namespace

std::optional<std::string> check_catalog_reply(const nlohmann::json& body) {
  if (services::integer_value(services::member(body, "schemaVersion")) != kCatalogSchemaVersion) {
    return invalid_snapshot("schemaVersion");
  }
  const std::string* mode = services::text_member(body, "syncMode");
  if (mode == nullptr || *mode != kUpsertOnly) return invalid_snapshot("syncMode");
  const nlohmann::json& complete = services::member(body, "complete");
  if (!complete.is_boolean() || !complete.get<bool>()) return invalid_snapshot("incomplete");
  // There is no paging: a catalogue in several pages is refused rather than half merged. An
  // absent cursor reads as null.
  if (!services::member(body, "nextCursor").is_null()) return invalid_snapshot("incomplete");
  if (!services::member(body, "items").is_array()) return invalid_snapshot("items");
  return std::nullopt;
}

std::optional<std::string> merge_catalog_records(std::vector<ConfigRecord>& records, const nlohmann::json& items,
                                                 const store::VaultKey& key, std::int64_t now_ms) {
  std::unordered_map<std::string, std::size_t> first_of_id;
  // try_emplace keeps the first position, so if two stored records share an id, only the earlier
  // one is compared or replaced.
  for (std::size_t i = 0; i < records.size(); ++i) first_of_id.try_emplace(records[i].config_id, i);

  for (const nlohmann::json& item : items) {
    auto built = store::build_catalog_record(key, item, now_ms);
    if (!built) {
      const store::CatalogRecordError& error = built.error();
      if (error.kind == store::CatalogRecordErrorKind::kSeal) return std::string(kStoreFailed);
      return invalid_snapshot(error.text);
    }
    ConfigRecord& record = *built;
    // The size is read before the push, so it is the new record's index. An id listed twice in one
    // reply finds its first item here, and the second competes with it like any stored record.
    const auto [it, is_new] = first_of_id.try_emplace(record.config_id, records.size());
    if (is_new) {
      records.push_back(std::move(record));
      continue;
    }
    ConfigRecord& stored = records[it->second];
    if (keeps_stored(stored, record, now_ms)) continue;
    // Both times must be taken over before the move below overwrites the stored record.
    record.created_at = stored.created_at;
    record.last_used_at = stored.last_used_at;
    stored = std::move(record);
  }
  return std::nullopt;
}

void revoke_missing_records(std::vector<ConfigRecord>& records, const nlohmann::json& items, std::int64_t now_ms) {
  // The views point into the strings of `items`, which must not change while the set is in use.
  std::unordered_set<std::string_view> listed;
  for (const nlohmann::json& item : items) {
    if (const std::string* id = services::text_member(item, "serverConfigId")) listed.insert(*id);
  }
  for (ConfigRecord& record : records) {
    if (record.origin != RecordOrigin::kZorvManaged || record.server_list_id ||
        record.status != RecordStatus::kActive) {
      continue;
    }
    if (record.received_at && *record.received_at > now_ms) continue;
    if (listed.contains(record.config_id)) continue;
    record.status = RecordStatus::kRevoked;
    record.invalid_reason = std::string(kNotInCatalogReason);
  }
}

}  // namespace zorv::engine
