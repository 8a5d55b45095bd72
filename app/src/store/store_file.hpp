// "store.json": the start-up load and the one way the store is saved.
#pragma once

#include <filesystem>
#include <string_view>

#include "result.hpp"
#include "store/store_data.hpp"

namespace zorv::store {

// A store file that exists but does not read is moved here before the first save replaces it, so
// one bad field never silently costs every record. Only the latest is kept.
inline constexpr std::string_view kInvalidStoreFileName = "store.json.invalid";

// Held by the engine under its store lock from start-up to the end of the process.
struct StoreState {
  StoreData data;
  std::filesystem::path path;  // <data dir>/store.json, fixed at start-up
  // The file at `path` exists but did not read; the first save first moves it aside.
  bool set_aside_before_save = false;
};

// Missing, unreadable or invalid gives the empty store, silently; the file is left as it is.
StoreState load_store(const std::filesystem::path& data_dir);

// Sets schema to 1 and replaces the file atomically. On failure the previous file stays and the
// in-memory data keeps the change; the error carries the code "STORE_FAILED".
Status save_store(StoreState& state);

// The save of a change nobody answers for (a refresh, a counter, a queued report): a failed save
// loses nothing, since the change stays in memory and the next save of any change writes it too.
// A save whose failure the page must see calls save_store and looks at its result.
void save_store_keeping_changes(StoreState& state);

// The file's bytes, or an error: "NOT_FOUND" when there is no file, "UNREADABLE" otherwise.
Result<std::string> read_store_file(const std::filesystem::path& path);

}  // namespace zorv::store
