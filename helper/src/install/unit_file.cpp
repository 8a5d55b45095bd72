#include "install/unit_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "fd_io.hpp"
#include "sys/daemon_error.hpp"
#include "unique_fd.hpp"

namespace zorv::helper {

Status write_unit_file(const std::filesystem::path& path) {
  const auto failure = [](int error_number) {
    return Error{DaemonCode::kUnitWriteFailed, os_error_text(error_number)};
  };
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!fd.valid()) return failure(errno);
  if (auto written = write_all(fd.get(), kUnitFileText); !written) return failure(written.error().value());
  if (::close(fd.release()) != 0) return failure(errno);
  return {};
}

}  // namespace zorv::helper
