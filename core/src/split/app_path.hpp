// The check of an application path for split tunnelling. Both programs apply it: the desktop
// program to what the user chooses, the daemon to every path of a start request.
#pragma once

#include <cstddef>
#include <string_view>

namespace zorv::split {

inline constexpr std::size_t kMaxAppPathScalars = 512;

// An absolute program path, or a directory ending in one "/": valid UTF-8 of at most 512 scalar
// values, no control characters (C0, DEL, C1), and no empty, "." or ".." segment. A lone "/" is
// refused. Pure: the file system is not consulted.
bool is_valid_app_path(std::string_view path);

}  // namespace zorv::split
