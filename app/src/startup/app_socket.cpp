/*
 * Chooses the path of the program's Unix socket and opens a listening socket there. The choice
 * takes its inputs as arguments; the overload without any feeds it the process environment and the
 * real data directory.
 */
#include "startup/app_socket.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "fd_io.hpp"
#include "store/data_dir.hpp"
#include "sys/environment.hpp"
#include "unix_socket.hpp"

namespace zorv::startup {

std::filesystem::path resolve_app_socket_path(const std::optional<std::string>& xdg_runtime_dir,
                                              const std::function<std::filesystem::path()>& data_dir) {
  // An unset, empty or relative value, such as "run/user", falls through to the data directory,
  // which is looked up only then.
  if (xdg_runtime_dir && !xdg_runtime_dir->empty() && xdg_runtime_dir->front() == '/') {
    return std::filesystem::path{*xdg_runtime_dir} / kAppSocketFileName;
  }
  return data_dir() / kAppSocketFileName;
}

std::filesystem::path resolve_app_socket_path() {
  return resolve_app_socket_path(sys::ProcessEnvironment{}.variable("XDG_RUNTIME_DIR"),
                                 [] { return store::resolve_data_dir(); });
}

Result<UniqueFd> bind_app_socket(const std::filesystem::path& path) {
  const std::optional<sockaddr_un> address = unix_address(path);
  if (!address) return Error{StartupCode::kSocketPath, "the path does not fit a Unix socket address"};
  ::unlink(path.c_str());
  UniqueFd fd{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  if (!fd.valid()) return Error{StartupCode::kSocket, os_error_text(errno)};
  // bind creates the socket file with mode 0777 less the mask, 0777 & ~0177 = 0600, so it starts
  // out closed to other users. The mask is process-wide and goes back whether or not bind
  // succeeded.
  const mode_t previous_mask = ::umask(0177);
  const int bound = ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address));
  // Kept now, before a later call can overwrite errno.
  const int bind_error = errno;
  ::umask(previous_mask);
  if (bound != 0) return Error{StartupCode::kBind, os_error_text(bind_error)};
  if (::listen(fd.get(), SOMAXCONN) != 0) return Error{StartupCode::kListen, os_error_text(errno)};
  ::chmod(path.c_str(), 0600);
  return fd;
}

}  // namespace zorv::startup
