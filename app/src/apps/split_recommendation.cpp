#include "apps/split_recommendation.hpp"

#include <algorithm>
#include <array>

#include "apps/discover_installed_apps.hpp"
#include "apps/known_apps.hpp"
#include "apps/path_text.hpp"
#include "select/location_key.hpp"
#include "sys/locale_region.hpp"
#include "text.hpp"

namespace zorv::apps {
namespace {

using store::AppEntry;

constexpr std::string_view kZoneInfoMarker = "zoneinfo/";
constexpr std::string_view kBelarusZone = "Europe/Minsk";
constexpr std::array<std::string_view, 26> kRussianZones = {
    "Europe/Moscow",    "Europe/Kaliningrad", "Europe/Samara",    "Europe/Saratov",     "Europe/Kirov",
    "Europe/Volgograd", "Europe/Ulyanovsk",   "Europe/Astrakhan", "Asia/Yekaterinburg", "Asia/Omsk",
    "Asia/Novosibirsk", "Asia/Barnaul",       "Asia/Tomsk",       "Asia/Novokuznetsk",  "Asia/Krasnoyarsk",
    "Asia/Irkutsk",     "Asia/Chita",         "Asia/Yakutsk",     "Asia/Khandyga",      "Asia/Vladivostok",
    "Asia/Ust-Nera",    "Asia/Magadan",       "Asia/Sakhalin",    "Asia/Srednekolymsk", "Asia/Kamchatka",
    "Asia/Anadyr",
};

// /etc/timezone is a one-line file; a bigger one is no zone name.
constexpr std::size_t kMaxTimezoneFileBytes = 1 << 20;

std::optional<std::string> zone_from_tz(const sys::Environment& environment) {
  std::optional<std::string> tz = environment.variable("TZ");
  if (!tz || !text::is_valid_utf8(*tz)) return std::nullopt;
  const std::size_t start = tz->find_first_not_of(':');
  if (start == std::string::npos) return std::nullopt;
  return tz->substr(start);
}

std::optional<std::string> zone_from_localtime(const AppsFileSystem& files) {
  const std::optional<std::string> target = files.link_target(std::string{kLocaltimeLink});
  if (!target) return std::nullopt;
  const std::string readable = text::to_valid_utf8(*target);
  const std::size_t marker = readable.find(kZoneInfoMarker);
  if (marker == std::string::npos) return std::nullopt;
  const std::string_view after = std::string_view{readable}.substr(marker + kZoneInfoMarker.size());
  return std::string{after.substr(0, after.find(kZoneInfoMarker))};
}

std::optional<std::string> zone_from_timezone_file(const AppsFileSystem& files) {
  const std::optional<std::string> content = files.read_regular_file(std::string{kTimezoneFile}, kMaxTimezoneFileBytes);
  if (!content || !text::is_valid_utf8(*content)) return std::nullopt;
  const std::string_view zone = text::trim(*content);
  if (zone.empty()) return std::nullopt;
  return std::string{zone};
}

std::optional<std::string_view> zone_region(std::string_view zone) {
  if (zone.empty() || zone.size() > kMaxZoneTextBytes) return std::nullopt;
  if (std::ranges::find(kRussianZones, zone) != kRussianZones.end()) return "RU";
  if (zone == kBelarusZone) return "BY";
  return std::nullopt;
}

bool is_known_app(const AppEntry& app) {
  return is_known_app_name(selection::to_unicode_lower(app.id)) ||
         is_known_app_name(selection::to_unicode_lower(last_segment(app.path)));
}

}  // namespace

bool is_recommendation_open(const store::AppSplitSettings& settings) {
  return !settings.onboarding && settings.apps.empty();
}

std::optional<std::string> read_zone_text(const AppsPlatform& platform) {
  if (auto zone = zone_from_tz(platform.environment)) return zone;
  if (auto zone = zone_from_localtime(platform.files)) return zone;
  return zone_from_timezone_file(platform.files);
}

std::optional<std::string> recommendation_region(const AppsPlatform& platform) {
  if (const std::optional<std::string> zone = read_zone_text(platform)) {
    if (auto region = zone_region(*zone)) return std::string{*region};
  }
  return sys::detect_locale(platform.environment);
}

std::vector<AppEntry> pick_known_apps(std::span<const AppEntry> installed) {
  std::vector<AppEntry> picked;
  for (const AppEntry& app : installed) {
    if (!is_known_app(app)) continue;
    if (std::ranges::any_of(picked, [&](const AppEntry& p) { return p.path == app.path; })) continue;
    picked.push_back(app);
  }
  return picked;
}

std::vector<AppEntry> compute_split_recommendation(const AppsPlatform& platform) {
  const std::optional<std::string> region = recommendation_region(platform);
  if (region != "RU" && region != "BY") return {};
  return pick_known_apps(discover_installed_apps(platform));
}

std::vector<AppEntry> SplitRecommendationCache::get_or_compute(const std::function<std::vector<AppEntry>()>& compute) {
  std::scoped_lock lock{recommendation_mutex_};
  if (!cached_) cached_ = compute();
  return *cached_;
}

void SplitRecommendationCache::clear() {
  std::scoped_lock lock{recommendation_mutex_};
  cached_.reset();
}

}  // namespace zorv::apps
