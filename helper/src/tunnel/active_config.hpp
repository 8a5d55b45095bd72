// The tunnel configuration file that sing-box reads. It holds the server's secrets, so it is for
// root's eyes only whatever was at its path before.
#pragma once

#include <filesystem>

#include <nlohmann/json.hpp>

#include "result.hpp"

namespace zorv::helper {

// Compact JSON with sorted keys and no trailing newline, created with mode 0600 or truncated. A
// symbolic link at the path is refused and the mode of a file already there is set to 0600 before
// anything is written. The text in memory is wiped afterwards. The error detail is the system
// error.
Status write_active_config(const std::filesystem::path& path, const nlohmann::json& document);

}  // namespace zorv::helper
