#include "apps/discover_installed_apps.hpp"

#include <algorithm>
#include <optional>
#include <set>

#include "apps/app_path_resolution.hpp"
#include "apps/desktop_entry.hpp"
#include "apps/discovery_sources.hpp"
#include "apps/exec_line.hpp"
#include "apps/path_text.hpp"
#include "apps/split_list_edit.hpp"
#include "select/location_key.hpp"
#include "text.hpp"

namespace zorv::apps {
namespace {

using store::AppEntry;

constexpr std::string_view kTelegramWord = "telegram";

// The text after the last '.', when that '.' is not the name's first character.
std::optional<std::string_view> extension_of(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

bool mentions_telegram(std::string_view candidate) {
  return selection::to_unicode_lower(candidate).find(kTelegramWord) != std::string::npos;
}

bool is_telegram_client(std::string_view id, const DesktopKeys& keys, std::string_view program, std::string_view path) {
  std::vector<std::string_view> candidates = {id, base_name(program).value_or(""), last_segment(path)};
  for (std::string_view key : {"X-Flatpak", "X-SnapInstanceName"}) {
    if (auto value = find_key(keys, key)) candidates.push_back(*value);
  }
  return std::ranges::any_of(candidates, mentions_telegram);
}

std::optional<AppEntry> read_app_entry(const std::string& file, std::string_view id, const LocaleTags& tags,
                                       const AppsPlatform& platform) {
  const std::optional<std::string> text = platform.files.read_regular_file(file, kMaxDesktopFileBytes);
  if (!text || !text::is_valid_utf8(*text)) return std::nullopt;
  const DesktopKeys keys = read_desktop_entry(*text);
  if (!is_shown_application(keys)) return std::nullopt;
  const std::optional<std::string_view> name = find_display_name(keys, tags);
  if (!name) return std::nullopt;

  const std::vector<std::string> arguments = program_arguments(*find_key(keys, "Exec"));
  std::optional<ResolvedAppPath> resolved = resolve_app_path(arguments, keys, platform);
  if (!resolved || resolved->path.find(kOwnName) != std::string::npos) return std::nullopt;

  const bool telegram = is_telegram_client(id, keys, arguments.front(), resolved->path);
  return AppEntry{std::string{id}, clean_display_name(*name), std::move(resolved->path), telegram, resolved->partial};
}

}  // namespace

std::vector<std::string> collect_desktop_files(const AppsFileSystem& files, const std::string& directory) {
  std::vector<std::string> names = files.list_directory(directory).value_or(std::vector<std::string>{});
  std::erase_if(names, [](const std::string& name) { return extension_of(name) != "desktop"; });
  std::ranges::sort(names);
  std::vector<std::string> paths;
  paths.reserve(names.size());
  for (const std::string& name : names) paths.push_back(join_path(directory, name));
  return paths;
}

std::vector<AppEntry> discover_installed_apps(const AppsPlatform& platform) {
  const LocaleTags tags = read_locale_tags(platform.environment);
  std::set<std::string, std::less<>> claimed_ids;
  std::vector<AppEntry> apps;
  for (const std::string& directory : application_directories(platform.environment)) {
    for (const std::string& file : collect_desktop_files(platform.files, directory)) {
      const std::string_view file_name = last_segment(file);
      const std::string_view id = file_name.substr(0, file_name.rfind('.'));
      if (!text::is_valid_utf8(id)) continue;
      // Claimed before reading: whatever the first file holds, later directories' files of
      // this identifier are not consulted.
      if (!claimed_ids.emplace(id).second) continue;
      if (auto entry = read_app_entry(file, id, tags, platform)) apps.push_back(std::move(*entry));
    }
  }
  sort_apps_by_lower_name(apps);
  return apps;
}

}  // namespace zorv::apps
