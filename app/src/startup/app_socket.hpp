// The single-instance socket: where it lives and how the first instance binds it.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "result.hpp"
#include "startup/startup_error.hpp"
#include "unique_fd.hpp"

namespace zorv::startup {

inline constexpr std::string_view kAppSocketFileName = "zorv-vpn-app.sock";

// "$XDG_RUNTIME_DIR/zorv-vpn-app.sock" when the variable holds an absolute path (a relative one
// would name a different socket in every working directory), else the same name in the data
// directory, which `data_dir` yields (and creates).
std::filesystem::path resolve_app_socket_path(const std::optional<std::string>& xdg_runtime_dir,
                                              const std::function<std::filesystem::path()>& data_dir);
// The same from the environment and zorv::store::resolve_data_dir().
std::filesystem::path resolve_app_socket_path();

// Removes whatever is at the path, binds a new socket there under umask 0177 (so it is never
// reachable by others, not even between bind and chmod), listens with the largest backlog and sets
// mode 0600. Close-on-exec throughout.
Result<UniqueFd> bind_app_socket(const std::filesystem::path& path);

}  // namespace zorv::startup
