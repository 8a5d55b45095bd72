#include "main/active_config.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "json/json_text.hpp"
#include "process.hpp"

namespace zorv::helper {
namespace {

Error system_error(int error_number) { return Error{"WRITE_FAILED", os_error_text(error_number)}; }

}  // namespace

Status write_active_config(const std::filesystem::path& path, const nlohmann::json& document) {
  const std::string text = json::to_json_text(document);
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) return system_error(errno);
  if (::fchmod(fd.get(), 0600) != 0) return system_error(errno);
  std::string_view rest = text;
  while (!rest.empty()) {
    const ssize_t n = ::write(fd.get(), rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return system_error(errno);
    if (n == 0) return system_error(EIO);
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace zorv::helper
