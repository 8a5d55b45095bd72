// Start-up pruning: configuration records whose sealed payload no longer opens are dropped for
// good, so the engine never offers a configuration it cannot use.
#pragma once

#include <string_view>

#include "store/store_file.hpp"
#include "store/vault_key.hpp"

namespace zorv::store {

// The copy of store.json made before a prune that may be a mistake; only the latest is kept.
inline constexpr std::string_view kStoreBackupFileName = "store.json.bak";

// Opens every record's payload; every record whose configId belongs to a record that failed (for
// any reason) goes, the others keep their order, catalogSyncedAt becomes absent and the store is
// saved (its result ignored). Nothing is written when every payload opens.
//
// A replaced vault key makes every payload fail at once, and the prune cannot be undone: when it
// would drop every record, or when the key was made during this start (`made_this_start`) and
// records exist, store.json is first copied to store.json.bak.
//
// Runs on the main thread right after load_store, before any other thread exists: takes no lock.
void prune_unopenable_records(StoreState& state, const VaultKey& key);

}  // namespace zorv::store
