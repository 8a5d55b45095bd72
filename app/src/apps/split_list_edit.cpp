#include "apps/split_list_edit.hpp"

#include <algorithm>
#include <utility>

#include "apps/split_recommendation.hpp"
#include "select/location_key.hpp"

namespace zorv::apps {

void sort_apps_by_lower_name(std::vector<store::AppEntry>& apps) {
  if (apps.size() < 2) return;
  std::vector<std::pair<std::string, store::AppEntry>> keyed;
  keyed.reserve(apps.size());
  for (store::AppEntry& app : apps) keyed.emplace_back(selection::to_unicode_lower(app.name), std::move(app));
  // std::string compares as unsigned bytes, which is the order wanted.
  std::ranges::stable_sort(keyed, {}, &std::pair<std::string, store::AppEntry>::first);
  apps.clear();
  for (auto& [key, app] : keyed) apps.push_back(std::move(app));
}

std::vector<store::AppEntry> entries_with_ids(std::span<const store::AppEntry> installed,
                                              std::span<const std::string> ids) {
  std::vector<store::AppEntry> matched;
  for (const store::AppEntry& app : installed) {
    if (std::ranges::find(ids, app.id) != ids.end()) matched.push_back(app);
  }
  return matched;
}

void add_chosen_apps(store::AppSplitSettings& settings, std::span<const store::AppEntry> added) {
  std::vector<store::AppEntry>& apps = settings.apps;
  for (const store::AppEntry& entry : added) {
    std::erase_if(apps, [&](const store::AppEntry& old) { return old.id == entry.id || old.path == entry.path; });
    apps.push_back(entry);
  }
  if (apps.size() > kMaxSplitApps) apps.resize(kMaxSplitApps);
  sort_apps_by_lower_name(apps);
}

void remove_chosen_app(store::AppSplitSettings& settings, std::string_view id) {
  std::erase_if(settings.apps, [&](const store::AppEntry& app) { return app.id == id; });
}

void answer_recommendation(store::AppSplitSettings& settings, bool accept,
                           std::vector<store::AppEntry> recommendation) {
  // Only the open question adopts the list: a second answer, or one given after apps were chosen,
  // would otherwise replace them with the (by then empty) recommendation.
  const bool is_open = is_recommendation_open(settings);
  settings.onboarding = std::string{accept ? kOnboardingAccepted : kOnboardingDeclined};
  if (!accept || !is_open) return;
  settings.apps = std::move(recommendation);
  settings.enabled = true;
}

}  // namespace zorv::apps
