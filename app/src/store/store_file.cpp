#include "store/store_file.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "fd_io.hpp"
#include "store/atomic_file.hpp"
#include "store/data_dir.hpp"
#include "store/store_error.hpp"

namespace zorv::store {

Result<std::string> read_store_file(const std::filesystem::path& path) {
  auto bytes = read_file(path);
  if (bytes) return std::move(*bytes);
  // A directory fails the read with EISDIR, like any other unreadable file.
  const std::error_code error = bytes.error();
  const bool missing = error == std::errc::no_such_file_or_directory;
  return Error{missing ? StoreCode::kNotFound : StoreCode::kUnreadable, error.message()};
}

StoreState load_store(const std::filesystem::path& data_dir) {
  StoreState state;
  state.path = data_dir / kStoreFileName;
  auto bytes = read_store_file(state.path);
  if (!bytes) {
    state.set_aside_before_save = bytes.error().code != StoreCode::kNotFound;
    return state;
  }
  if (auto data = deserialize_store_data(*bytes)) {
    state.data = std::move(*data);
  } else {
    state.set_aside_before_save = true;
  }
  return state;
}

Status save_store(StoreState& state) {
  state.data.schema = 1;
  const std::string text = serialize_store_data(state.data);
  if (state.set_aside_before_save) {
    const std::filesystem::path aside = state.path.parent_path() / kInvalidStoreFileName;
    // Without the set-aside the save would destroy what the bad file still holds, so a failed
    // rename fails the save; a file that has gone away meanwhile needs no keeping.
    if (::rename(state.path.c_str(), aside.c_str()) != 0 && errno != ENOENT) {
      return Error{StoreCode::kStoreFailed, std::strerror(errno)};
    }
    state.set_aside_before_save = false;
  }
  if (auto written = write_file_atomically(state.path, text); !written) {
    return Error{StoreCode::kStoreFailed, written.error().message()};
  }
  return {};
}

void save_store_keeping_changes(StoreState& state) {
  // Ignored on purpose: the data under the store lock already holds the change, and the next save
  // carries it. There is no one to tell and nothing to roll back.
  (void)save_store(state);
}

}  // namespace zorv::store
