// "serve": the daemon's start-up and then its accept loop, for the life of the process.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "tunnel/helper_context.hpp"

namespace zorv::helper {

inline constexpr std::string_view kSingBoxOverrideVariable = "ZORV_SING_BOX";
inline constexpr std::string_view kFallbackSingBoxPath = "/usr/lib/zorv-vpn/sing-box";

// One choice, never a chain of tries: the override when it is set and UTF-8 (taken as given),
// else "sing-box" beside the daemon's executable, else (no executable path, or one without a
// parent) the fallback.
std::string choose_sing_box_path(const char* override_value,
                                 const std::optional<std::filesystem::path>& own_executable);

// Returns only on a start-up failure, with the exit status; the reason is logged.
int serve(HelperSeams seams, const char* sing_box_override);

}  // namespace zorv::helper
