#include "main/serve.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "server/request_server.hpp"
#include "sys/own_executable.hpp"
#include "sys/signals.hpp"
#include "text.hpp"
#include "tunnel/tunnel_monitor.hpp"

namespace zorv::helper {
namespace {

// "create helper directory: Permission denied (os error 13)"
int fail_startup(Logger& log, std::string_view what, int error_number) {
  log.log(std::string(what) + ": " + os_error_text(error_number));
  return 1;
}

std::optional<int> prepare_directory(Logger& log, const std::filesystem::path& directory, mode_t mode) {
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (error) return fail_startup(log, "create helper directory", error.value());
  // An existing directory gets its mode too, whatever an earlier run or an intruder left.
  if (::chmod(directory.c_str(), mode) != 0) return fail_startup(log, "set directory mode", errno);
  return std::nullopt;
}

}  // namespace

std::string choose_sing_box_path(const char* override_value,
                                 const std::optional<std::filesystem::path>& own_executable) {
  if (override_value != nullptr && text::is_valid_utf8(override_value)) return override_value;
  if (own_executable && own_executable->has_parent_path()) {
    return (own_executable->parent_path() / "sing-box").string();
  }
  return std::string(kFallbackSingBoxPath);
}

int serve(HelperSeams seams, const char* sing_box_override) {
  ignore_broken_pipe_signal();
  Logger& log = seams.log;
  const DaemonPaths paths = seams.paths;  // a copy: seams move into the context below
  const std::string sing_box_path = choose_sing_box_path(sing_box_override, own_executable_path());
  std::error_code missing;
  if (!std::filesystem::exists(sing_box_path, missing)) {
    log.log("sing-box not found at " + sing_box_path);
    return 1;
  }
  if (auto failed = prepare_directory(log, paths.run_dir, 0755)) return *failed;
  if (auto failed = prepare_directory(log, paths.state_dir, 0700)) return *failed;

  const auto context = std::make_shared<HelperContext>(sing_box_path, std::move(seams));
  context->counters.delete_table();

  std::error_code ignored;
  std::filesystem::remove(paths.socket, ignored);
  auto listening = bind_helper_socket(paths.socket);
  if (!listening) {
    log.log("bind helper socket: " + listening.error().detail);
    return 1;
  }
  // Every local user may ask; the daemon tells callers apart by their peer credentials.
  if (::chmod(paths.socket.c_str(), 0666) != 0) return fail_startup(log, "socket mode", errno);

  try {
    std::thread([context] { monitor_tunnel(context); }).detach();
  } catch (const std::system_error& e) {
    return fail_startup(log, "failed to spawn thread", e.code().value());
  }
  log.log("listening on " + paths.socket.string());
  accept_connections(context, listening->get());
}

}  // namespace zorv::helper
