#include "store/prune.hpp"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "store/atomic_file.hpp"
#include "store/sealed_payload.hpp"

namespace zorv::store {
namespace {

// Best effort: a failed copy does not stop the prune, which the engine needs to run on records
// it can open.
void back_up_store_file(const StoreState& state) {
  auto bytes = read_store_file(state.path);
  const std::string text = bytes ? std::move(*bytes) : serialize_store_data(state.data);
  (void)write_file_atomically(state.path.parent_path() / kStoreBackupFileName, text);
}

}  // namespace

void prune_unopenable_records(StoreState& state, const VaultKey& key) {
  std::vector<ConfigRecord>& records = state.data.records;
  std::unordered_set<std::string> failed_ids;
  for (const ConfigRecord& record : records) {
    if (!open_config_payload(key, record)) failed_ids.insert(record.config_id);
  }
  if (failed_ids.empty()) return;

  const auto is_dropped = [&](const ConfigRecord& r) { return failed_ids.contains(r.config_id); };
  const bool drops_every_record = std::ranges::all_of(records, is_dropped);
  if (drops_every_record || key.made_this_start) back_up_store_file(state);

  std::erase_if(records, is_dropped);
  state.data.catalog_synced_at.reset();
  save_store_keeping_changes(state);
}

}  // namespace zorv::store
