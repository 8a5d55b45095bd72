// One data directory, one engine: the running instance holds an advisory lock for its whole life,
// so a start that could not hand over (no socket, a full backlog) never runs a second engine that
// would overwrite the first one's store.
#pragma once

#include <filesystem>
#include <string_view>

#include "result.hpp"
#include "startup/startup_error.hpp"
#include "unique_fd.hpp"

namespace zorv::startup {

inline constexpr std::string_view kInstanceLockFileName = "zorv-vpn.lock";
inline constexpr std::string_view kAlreadyRunningMessage =
    "Zorv VPN is already running for this user, and the running window could not be reached.\n";

// Takes the lock on "<data_dir>/zorv-vpn.lock" without waiting; the descriptor holds it until the
// process ends. "ALREADY_RUNNING" when another process holds it; "LOCK_FAILED" when the file cannot
// be opened (start-up then goes on without the lock rather than refusing to start).
Result<UniqueFd> lock_data_dir(const std::filesystem::path& data_dir);

}  // namespace zorv::startup
