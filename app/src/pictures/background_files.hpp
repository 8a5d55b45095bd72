// Where the location photos are cached and which picture addresses may become a file there. The
// page's "asset" scheme serves this one folder, so the shell uses the same rules.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sys/environment.hpp"

namespace zorv::pictures {

// "<cache base>/zorv-vpn/backgrounds"; none without a cache base.
std::optional<std::filesystem::path> backgrounds_dir(const std::optional<std::filesystem::path>& cache_home);

// The folder for this environment (XDG_CACHE_HOME when absolute, else the home's ".cache"); none
// without either.
std::optional<std::filesystem::path> choose_backgrounds_dir(const sys::Environment& environment);
// The same for the running process.
std::optional<std::filesystem::path> resolve_backgrounds_dir();

// 5 to 96 bytes of a-z, 0-9, "-" and ".", not starting with ".", ending in .webp, .jpg, .jpeg or
// .png. Nothing else may name a file in the folder: no path separators, no hidden files, no "..".
bool is_photo_file_name(std::string_view name);

// The file name of an https picture address (after its last "/"), when it is a photo name.
// Queries and fragments break the rule, so they never reach the file system.
std::optional<std::string_view> photo_file_name(std::string_view address);

// The cache file of a picture address; none when the address breaks the rules or there is no folder.
std::optional<std::filesystem::path> resolve_background_path(const std::optional<std::filesystem::path>& dir,
                                                             std::string_view address);

// The cache file's path as text, only when the file is already there (a file-status query
// succeeds); bytes that are not UTF-8 become U+FFFD. Never downloads.
std::optional<std::string> cached_background_path(const std::optional<std::filesystem::path>& dir,
                                                  const std::optional<std::string>& address);

// cached_background_path for many addresses: the folder is read once and each query looks up
// one name in what it held (the location list asks for every location's two pictures on each
// build, every 2 s, and one file-status query each cost more than the rest of the list). Reading
// the folder is file I/O: make one before taking any engine lock and hand it in.
class CachedBackgrounds {
 public:
  CachedBackgrounds() = default;  // no folder: no picture is cached
  explicit CachedBackgrounds(const std::optional<std::filesystem::path>& dir);
  std::optional<std::string> path_of(const std::optional<std::string>& address) const;
  // The photo names a file-status query finds in the folder, sorted; empty without one.
  const std::vector<std::string>& names() const { return names_; }

 private:
  std::string dir_text_;            // as UTF-8, ending in "/"
  std::vector<std::string> names_;  // sorted
};

}  // namespace zorv::pictures
