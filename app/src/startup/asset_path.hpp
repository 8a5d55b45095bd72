// The page's "asset" scheme serves the cached location photos and nothing else: the one folder
// "<cache>/zorv-vpn/backgrounds", one level deep, names of the photo rule only.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "result.hpp"
#include "startup/startup_error.hpp"

namespace zorv::startup {

// The file an asset URL path names (photo names and the folder are pictures/background_files.hpp's) ("/" then the
// percent-encoded absolute path), canonical, or "NOT_ALLOWED". Decoded once; NUL, empty, "." and ".." segments are
// refused before the file system is asked; after resolving links the file must sit directly in the canonical
// backgrounds folder, be a regular file and carry a photo name.
Result<std::filesystem::path> resolve_asset_path(std::string_view url_path,
                                                 const std::optional<std::filesystem::path>& backgrounds_dir);

// The MIME type of a photo name's ending.
std::string_view photo_content_type(std::string_view name);

}  // namespace zorv::startup
