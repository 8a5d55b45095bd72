// The per-application split settings. AppEntry lists are written the same way for the store,
// the state snapshot and the installed-apps result.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/store_codec.hpp"

namespace zorv::store {

struct AppEntry {
  std::string id;
  std::string name;
  std::string path;  // a program, or a directory ending in "/" whose programs all count
  bool telegram = false;
  bool partial = false;  // set by discovery; stored and returned, no effect on routing

  friend bool operator==(const AppEntry&, const AppEntry&) = default;
};

struct AppSplitSettings {
  bool enabled = false;
  std::vector<AppEntry> apps;             // in the order the user added them
  std::optional<std::string> onboarding;  // "accepted" or "declined"; absent until answered

  friend bool operator==(const AppSplitSettings&, const AppSplitSettings&) = default;
};

ZORV_STORE_DECLARE_CODEC(AppEntry);
ZORV_STORE_DECLARE_CODEC(AppSplitSettings);

// [ {id,name,path,telegram,partial}, ... ]
void serialize_app_entries(zorv::json::OrderedJsonWriter& writer, const std::vector<AppEntry>& apps);

}  // namespace zorv::store
