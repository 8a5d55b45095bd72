// Where the running program lives: the installer copies from there and serve looks for sing-box
// beside it.
#pragma once

#include <filesystem>
#include <optional>

namespace zorv::helper {

// The kernel's path of this process's executable; absent when it cannot be read.
std::optional<std::filesystem::path> own_executable_path();

}  // namespace zorv::helper
