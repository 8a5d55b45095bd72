#include "pictures/background_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "sys/system_paths.hpp"
#include "text.hpp"

namespace zorv::pictures {
namespace {

constexpr std::string_view kHttpsScheme = "https://";
constexpr std::size_t kPhotoNameMinBytes = 5;
constexpr std::size_t kPhotoNameMaxBytes = 96;

bool is_photo_name_byte(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

}  // namespace

std::optional<std::filesystem::path> backgrounds_dir(const std::optional<std::filesystem::path>& cache_home) {
  if (!cache_home) return std::nullopt;
  return *cache_home / "zorv-vpn" / "backgrounds";
}

std::optional<std::filesystem::path> choose_backgrounds_dir(const sys::Environment& environment) {
  return backgrounds_dir(sys::choose_cache_home(environment));
}

std::optional<std::filesystem::path> resolve_backgrounds_dir() {
  return choose_backgrounds_dir(sys::ProcessEnvironment{});
}

bool is_photo_file_name(std::string_view name) {
  if (name.size() < kPhotoNameMinBytes || name.size() > kPhotoNameMaxBytes || name.front() == '.') return false;
  for (char c : name) {
    if (!is_photo_name_byte(c)) return false;
  }
  return name.ends_with(".webp") || name.ends_with(".jpg") || name.ends_with(".jpeg") || name.ends_with(".png");
}

std::optional<std::string_view> photo_file_name(std::string_view address) {
  if (!address.starts_with(kHttpsScheme)) return std::nullopt;
  std::string_view name = address.substr(kHttpsScheme.size());
  if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  if (!is_photo_file_name(name)) return std::nullopt;
  return name;
}

std::optional<std::filesystem::path> resolve_background_path(const std::optional<std::filesystem::path>& dir,
                                                             std::string_view address) {
  if (!dir) return std::nullopt;
  const auto name = photo_file_name(address);
  if (!name) return std::nullopt;
  return *dir / *name;
}

std::optional<std::string> cached_background_path(const std::optional<std::filesystem::path>& dir,
                                                  const std::optional<std::string>& address) {
  if (!address) return std::nullopt;
  const auto path = resolve_background_path(dir, *address);
  if (!path) return std::nullopt;
  struct stat info {};
  if (::stat(path->c_str(), &info) != 0) return std::nullopt;
  return text::to_valid_utf8(path->native());
}

CachedBackgrounds::CachedBackgrounds(const std::optional<std::filesystem::path>& dir) {
  if (!dir) return;
  dir_text_ = text::to_valid_utf8(dir->native());
  if (!dir_text_.ends_with('/')) dir_text_ += '/';
  const int fd = ::open(dir->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* listing = ::fdopendir(fd);
  if (listing == nullptr) {
    ::close(fd);
    return;
  }
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (!is_photo_file_name(name)) continue;
    // A link counts only when what it points to is there, as the file-status query would say.
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      struct stat info {};
      if (::fstatat(::dirfd(listing), entry->d_name, &info, 0) != 0) continue;
    }
    names_.emplace_back(name);
  }
  ::closedir(listing);
  std::sort(names_.begin(), names_.end());
}

std::optional<std::string> CachedBackgrounds::path_of(const std::optional<std::string>& address) const {
  if (!address) return std::nullopt;
  const auto name = photo_file_name(*address);
  if (!name || !std::binary_search(names_.begin(), names_.end(), *name)) return std::nullopt;
  return dir_text_ + std::string(*name);
}

}  // namespace zorv::pictures
