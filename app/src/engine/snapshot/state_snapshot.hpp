// The state snapshot: everything the page knows of the engine, taken in one consistent moment
// (all six state locks held at once) and answered to get_state and the state-changing commands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/state_snapshot_records.hpp"
#include "store/store_data.hpp"

namespace zorv::engine {

class Engine;

// The helper protocol version from which split tunnelling is understood.
inline constexpr std::uint32_t kSplitHelperProtocolVersion = 2;

// Never fails. Reads the policy first (it locks the store itself), then holds all six state locks.
StateSnapshot build_state_snapshot(Engine& engine);

// The user's own configurations in store order: user-imported records that belong to no list of
// the service; the tier from the first stored list of the record's list id.
std::vector<ImportedView> collect_imported_views(const store::StoreData& data);

// The location key of the current selection: null for "auto"; a location selection resolved; an
// imported one only when it belongs to one of the service's lists and a location lists it.
std::optional<std::string> selection_group(const store::StoreData& data, const std::vector<LocationEntry>& entries);

// Bytes counted under today's usage day (UTC+3); 0 without an entry.
std::uint64_t usage_today(const store::TrafficUsage& usage, std::int64_t now_ms);

// The one compact JSON object of the snapshot, 22 keys in order.
std::string serialize_state_snapshot(const StateSnapshot& snapshot);

}  // namespace zorv::engine
