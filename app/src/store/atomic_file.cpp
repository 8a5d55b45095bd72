#include "store/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace zorv::store {
namespace {

std::error_code last_os_error() { return {errno, std::system_category()}; }

class FdCloser {
 public:
  explicit FdCloser(int fd) : fd_(fd) {}
  ~FdCloser() {
    if (fd_ >= 0) ::close(fd_);
  }
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;
  int get() const { return fd_; }
  // Closes now and reports the error; the destructor then has nothing left to do.
  int close_now() {
    int rc = ::close(fd_);
    fd_ = -1;
    // Linux releases the descriptor even when close is interrupted: nothing to retry.
    return (rc == 0 || errno == EINTR) ? 0 : -1;
  }

 private:
  int fd_;
};

bool has_zero_byte(const std::filesystem::path& path) {
  return path.native().find('\0') != std::string::npos;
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
  FdCloser fd{::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600)};
  if (fd.get() < 0) return last_os_error();
  if (::fchmod(fd.get(), 0600) != 0) return last_os_error();

  std::size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_os_error();
    }
    if (n == 0) return std::make_error_code(std::errc::io_error);
    written += static_cast<std::size_t>(n);
  }
  while (::fsync(fd.get()) != 0) {
    if (errno != EINTR) return last_os_error();
  }
  if (fd.close_now() != 0) return last_os_error();
  if (::rename(tmp.c_str(), target.c_str()) != 0) return last_os_error();
  return {};
}

}  // namespace zorv::store
