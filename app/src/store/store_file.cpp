#include "store/store_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "store/atomic_file.hpp"
#include "store/data_dir.hpp"

namespace zorv::store {

Result<std::string> read_store_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    return Error{err == ENOENT ? "NOT_FOUND" : "UNREADABLE", std::strerror(err)};
  }
  std::string bytes;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      bytes.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    const int err = errno;
    ::close(fd);
    if (n < 0) return Error{"UNREADABLE", std::strerror(err)};  // a directory gives EISDIR here
    return bytes;
  }
}

StoreState load_store(const std::filesystem::path& data_dir) {
  StoreState state;
  state.path = data_dir / kStoreFileName;
  auto bytes = read_store_file(state.path);
  if (!bytes) {
    state.set_aside_before_save = bytes.error().code != "NOT_FOUND";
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
      return Error{"STORE_FAILED", std::strerror(errno)};
    }
    state.set_aside_before_save = false;
  }
  if (auto written = write_file_atomically(state.path, text); !written) {
    return Error{"STORE_FAILED", written.error().message()};
  }
  return {};
}

}  // namespace zorv::store
