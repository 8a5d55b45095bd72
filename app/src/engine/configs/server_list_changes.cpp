/*
 * Keeps the stored server lists and the records built from them in step. Adding a list derives its
 * identifier from the link, stores the list if it is new, then replaces its records and selects
 * the first; deleting takes the list and its records out together. Each change runs in one
 * with_store call that ends with the save, and a failure on the way does not undo what was already
 * changed in memory.
 */
#include "engine/configs/server_list_changes.hpp"

#include <algorithm>
#include <utility>

#include "engine/configs/config_change_code.hpp"
#include "engine/engine.hpp"
#include "store/imported_records.hpp"
#include "store/server_list_link.hpp"
#include "store/store_file.hpp"
#include "store/stored_records.hpp"

namespace zorv::engine {
namespace {

Error failed(ConfigChangeCode code) { return Error{code, {}}; }

bool is_list_stored(const store::StoreData& data, std::string_view list_id) {
  return store::find_server_list(data.server_lists, list_id) != nullptr;
}

}  // namespace

Result<std::string> store_fetched_server_list(Engine& engine, std::string_view https_link,
                                              store::ParsedServerList fetched) {
  if (fetched.entries.empty()) return failed(ConfigChangeCode::kListEmpty);
  // The identifier comes from the link alone, so adding the same link again finds the stored list.
  const std::string list_id = store::server_list_id(https_link);
  const bool zorv_host = engine.api().is_api_host_url(https_link);

  return engine.with_store([&](store::StoreState& state) -> Result<std::string> {
    if (!is_list_stored(state.data, list_id)) {
      // With 15 lists stored a new one still fits as the 16th; with 16 it is refused before
      // anything is sealed.
      if (state.data.server_lists.size() >= kMaxServerLists) return failed(ConfigChangeCode::kTooManyLists);
      Result<std::string> sealed = store::seal_server_list_link(engine.vault_key(), list_id, https_link);
      if (!sealed) return failed(ConfigChangeCode::kStoreFailed);
      store::ServerList list;
      list.id = list_id;
      list.sealed_url = std::move(sealed).value();
      list.zorv = zorv_host;
      list.added_at = engine.current_time_ms();
      // The list must be stored before the records are built, because the next call gets only its
      // identifier. The title, the skipped count and the fetch time are filled in there, too.
      state.data.server_lists.push_back(std::move(list));
    }
    Result<std::optional<std::string>> first = store::build_imported_records(
        state.data, engine.vault_key(), list_id, std::move(fetched), engine.current_time_ms());
    // A build that succeeds but yields no first record is also a failure, since there would be
    // nothing to select.
    if (!first || !first->has_value()) return failed(ConfigChangeCode::kStoreFailed);
    state.data.selection = store::Selection::imported(**first);
    if (!store::save_store(state)) return failed(ConfigChangeCode::kStoreFailed);
    return std::move(**first);
  });
}

bool is_config_of_list(Engine& engine, std::string_view config_id, std::string_view list_id) {
  return engine.with_store([&](const store::StoreState& state) {
    const ConfigRecord* record = store::find_record(std::span<const ConfigRecord>(state.data.records), config_id);
    // A record that came from no list, such as a single import, belongs to none and gives false.
    return record != nullptr && record->server_list_id && *record->server_list_id == list_id;
  });
}

Result<void> delete_server_list(Engine& engine, std::string_view list_id) {
  return engine.with_store([&](store::StoreState& state) -> Result<void> {
    if (std::erase_if(state.data.server_lists, [&](const store::ServerList& l) { return l.id == list_id; }) == 0) {
      return failed(ConfigChangeCode::kNotFound);
    }
    // This also moves a selection that lost its record back to automatic, so the selection is not
    // touched here.
    store::remove_list_records(state.data, list_id);
    if (!store::save_store(state)) return failed(ConfigChangeCode::kStoreFailed);
    return {};
  });
}

}  // namespace zorv::engine
