#include "sys/own_executable.hpp"

#include <system_error>

namespace zorv::helper {

std::optional<std::filesystem::path> own_executable_path() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || path.empty()) return std::nullopt;
  return path;
}

}  // namespace zorv::helper
