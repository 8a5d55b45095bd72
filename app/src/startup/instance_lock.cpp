/*
 * Holds the data directory for one process through an flock on a file inside it; the lock lasts as
 * long as the returned descriptor stays open.
 */
#include "startup/instance_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "fd_io.hpp"

namespace zorv::startup {

Result<UniqueFd> lock_data_dir(const std::filesystem::path& data_dir) {
  const std::filesystem::path path = data_dir / kInstanceLockFileName;
  // O_NOFOLLOW makes a symbolic link at this name fail the open, and O_CLOEXEC keeps a program
  // started later from inheriting the lock.
  UniqueFd fd{::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)};
  if (!fd.valid()) return Error{StartupCode::kLockFailed, os_error_text(errno)};
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // Told apart from other failures because claim_instance retries on this code alone.
    if (errno == EWOULDBLOCK) return Error{StartupCode::kAlreadyRunning, "another process holds " + path.string()};
    return Error{StartupCode::kLockFailed, os_error_text(errno)};
  }
  return fd;
}

}  // namespace zorv::startup
