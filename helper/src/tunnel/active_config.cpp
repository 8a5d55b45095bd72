#include "tunnel/active_config.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "fd_io.hpp"
#include "json/json_text.hpp"
#include "sys/daemon_error.hpp"
#include "tunnel/secret_wipe.hpp"
#include "unique_fd.hpp"

namespace zorv::helper {
namespace {

Error system_error(int error_number) { return Error{DaemonCode::kWriteFailed, os_error_text(error_number)}; }

Status write_text(const std::filesystem::path& path, std::string_view text) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) return system_error(errno);
  if (::fchmod(fd.get(), 0600) != 0) return system_error(errno);
  if (auto written = write_all(fd.get(), text); !written) return system_error(written.error().value());
  return {};
}

}  // namespace

Status write_active_config(const std::filesystem::path& path, const nlohmann::json& document) {
  std::string text = json::to_json_text(document);
  Status written = write_text(path, text);
  wipe_text(text);
  return written;
}

}  // namespace zorv::helper
