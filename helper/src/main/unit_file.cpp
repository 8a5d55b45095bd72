#include "main/unit_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "process.hpp"

namespace zorv::helper {

Status write_unit_file(const std::filesystem::path& path) {
  const auto failure = [](int error_number) { return Error{"UNIT_WRITE_FAILED", os_error_text(error_number)}; };
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!fd.valid()) return failure(errno);
  std::string_view rest = kUnitFileText;
  while (!rest.empty()) {
    const ssize_t n = ::write(fd.get(), rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failure(errno);
    if (n == 0) return failure(EIO);
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::close(fd.release()) != 0) return failure(errno);
  return {};
}

}  // namespace zorv::helper
