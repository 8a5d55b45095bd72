#include "store/file_text.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "text.hpp"

namespace zorv::store {

FileText read_file_text(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return {FileReadStatus::kMissing, {}, {}};
    return {FileReadStatus::kFailed, {}, std::strerror(errno)};
  }
  std::string bytes;
  char buffer[4096];
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      FileText failed{FileReadStatus::kFailed, {}, std::strerror(errno)};
      ::close(fd);
      return failed;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!text::is_valid_utf8(bytes)) return {FileReadStatus::kFailed, {}, "not UTF-8"};
  return {FileReadStatus::kRead, std::move(bytes), {}};
}

}  // namespace zorv::store
