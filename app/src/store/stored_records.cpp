/*
 * Linear scans over the stored records, in stored order. Removing a list's records ends with a
 * repair of the selection, which looks the selected id up again, so an id that a kept record still
 * carries stays selected.
 */
#include "store/stored_records.hpp"

#include <algorithm>

namespace zorv::store {
namespace {

template <class Record>
Record* first_with_id(std::span<Record> records, std::string_view config_id) {
  const auto it = std::ranges::find_if(records, [&](const ConfigRecord& r) { return r.config_id == config_id; });
  return it == records.end() ? nullptr : &*it;
}

}  // namespace

const ConfigRecord* find_record(std::span<const ConfigRecord> records, std::string_view config_id) {
  return first_with_id(records, config_id);
}

ConfigRecord* find_record(std::span<ConfigRecord> records, std::string_view config_id) {
  return first_with_id(records, config_id);
}

void remove_list_records(StoreData& data, std::string_view list_id) {
  // Records without a list id are kept, even when `list_id` is empty.
  std::erase_if(data.records, [&](const ConfigRecord& r) { return r.server_list_id && *r.server_list_id == list_id; });
  repair_imported_selection(data);
}

void repair_imported_selection(StoreData& data) {
  if (data.selection.mode != SelectionMode::kImported) return;
  if (find_record(std::span<const ConfigRecord>(data.records), data.selection.id) == nullptr) {
    data.selection = Selection::automatic();
  }
}

bool is_location_switched_off(const StoreData& data, std::string_view location_id) {
  if (data.managed_access_denied) return false;
  bool has_records = false;
  for (const ConfigRecord& r : data.records) {
    if (r.origin != RecordOrigin::kZorvManaged || !r.location_id || *r.location_id != location_id) continue;
    // One active record settles the answer; otherwise the flag tells a location with only inactive
    // records from one with no records at all.
    if (r.status == RecordStatus::kActive) return false;
    has_records = true;
  }
  return has_records;
}

}  // namespace zorv::store
