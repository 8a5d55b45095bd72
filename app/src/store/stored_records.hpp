// Small operations on the stored configuration records that the engine and the commands share.
// Callers hold the store lock; none of them saves.
#pragma once

#include <span>
#include <string_view>

#include "select/records.hpp"
#include "store/store_data.hpp"

namespace zorv::store {

// The first record whose configId equals the identifier byte for byte, or null.
const ConfigRecord* find_record(std::span<const ConfigRecord> records, std::string_view config_id);
ConfigRecord* find_record(std::span<ConfigRecord> records, std::string_view config_id);

// Drops the records of the server list (the rest keep their order), then repairs the selection.
void remove_list_records(StoreData& data, std::string_view list_id);

// An imported selection whose configuration is no longer stored becomes the automatic choice;
// other selections are never touched.
void repair_imported_selection(StoreData& data);

// True when the service has switched the location off: it has catalogue records and none of them
// is ACTIVE. Always false while managed access is denied.
bool is_location_switched_off(const StoreData& data, std::string_view location_id);

}  // namespace zorv::store
