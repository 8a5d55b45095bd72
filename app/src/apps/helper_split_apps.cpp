#include "apps/helper_split_apps.hpp"

namespace zorv::apps {

std::optional<std::vector<helper_protocol::SplitApp>> collect_helper_split_apps(
    const store::AppSplitSettings& settings) {
  if (!settings.enabled || settings.apps.empty()) return std::nullopt;
  std::vector<helper_protocol::SplitApp> apps;
  apps.reserve(settings.apps.size());
  for (const store::AppEntry& entry : settings.apps) apps.push_back({entry.path, entry.telegram});
  return apps;
}

bool is_same_for_tunnel(const store::AppSplitSettings& before, const store::AppSplitSettings& after) {
  return collect_helper_split_apps(before) == collect_helper_split_apps(after);
}

}  // namespace zorv::apps
