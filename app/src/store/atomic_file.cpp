#include "store/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "fd_io.hpp"
#include "unique_fd.hpp"

namespace zorv::store {
namespace {

std::error_code last_os_error() { return {errno, std::system_category()}; }

bool has_zero_byte(const std::filesystem::path& path) { return path.native().find('\0') != std::string::npos; }

Result<void, std::error_code> sync(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return last_os_error();
  }
  return {};
}

}  // namespace

std::filesystem::path temporary_path_for(const std::filesystem::path& target) {
  std::string name = target.filename().string();
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) {
    name += ".tmp";
  } else {
    name.replace(dot + 1, std::string::npos, "tmp");
  }
  return target.parent_path() / name;
}

Result<void, std::error_code> write_file_atomically(const std::filesystem::path& target, std::string_view bytes) {
  if (has_zero_byte(target)) return std::make_error_code(std::errc::invalid_argument);
  const std::filesystem::path tmp = temporary_path_for(target);

  // O_NOFOLLOW and fchmod: a left-over temporary file (or a link planted in its place) must not
  // decide who can read the key file that this file becomes.
  UniqueFd fd{::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600)};
  if (!fd.valid()) return last_os_error();
  if (::fchmod(fd.get(), 0600) != 0) return last_os_error();
  if (auto written = write_all(fd.get(), bytes); !written) return written.error();
  if (auto synced = sync(fd.get()); !synced) return synced.error();
  // Linux releases the descriptor even when close is interrupted: nothing to retry.
  if (::close(fd.release()) != 0 && errno != EINTR) return last_os_error();
  if (::rename(tmp.c_str(), target.c_str()) != 0) return last_os_error();

  // The rename lives in the directory: until the directory is on disk, a power loss can bring the
  // old file back (a new vault.key could vanish while a store.json sealed under it survives).
  const std::filesystem::path directory = target.has_parent_path() ? target.parent_path() : ".";
  UniqueFd dir{::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (!dir.valid()) return last_os_error();
  return sync(dir.get());
}

}  // namespace zorv::store
