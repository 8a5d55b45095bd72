// The records of the state snapshot. The Engine keeps the derived views in its snapshot cache, so
// the records sit beside it; the build that fills them is engine/snapshot/, above the Engine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/connection_view.hpp"
#include "engine/ranking/location_views.hpp"
#include "store/records_selection.hpp"
#include "store/records_split.hpp"
#include "store/store_data.hpp"

namespace zorv::engine {

// A user's own configuration that is no part of one of the service's lists.
struct ImportedView {
  std::string id;
  std::string name;
  Protocol protocol = Protocol::kXray;
  std::optional<std::string> endpoint;
  std::optional<std::string> country_code;
  std::optional<std::string> list_id;
  std::optional<std::string> tier;  // from the record's list's node tiers

  friend bool operator==(const ImportedView&, const ImportedView&) = default;
};

struct ServerListView {
  std::string id;
  std::optional<std::string> title;
  bool zorv = false;
  std::optional<std::int64_t> expires_at;
  std::optional<std::int64_t> fetched_at;
  std::optional<std::string> error;
  std::uint64_t skipped = 0;

  friend bool operator==(const ServerListView&, const ServerListView&) = default;
};

struct SplitView {
  bool enabled = false;
  std::vector<store::AppEntry> apps;
  // Always empty here: a command that offers the recommendation fills it after the locks are gone.
  std::vector<store::AppEntry> recommendation;

  friend bool operator==(const SplitView&, const SplitView&) = default;
};

// Fields in their written order; absent values are written as null.
struct StateSnapshot {
  std::string app_version;
  std::string device_short;
  ConnectionView connection;
  std::optional<ConnectPrompt> prompt;
  store::Selection selection;
  std::vector<LocationView> locations;
  std::vector<ImportedView> imported;
  std::vector<ServerListView> server_lists;
  std::optional<std::string> plan;
  std::optional<std::string> subscription_ends_at;
  bool access_denied = false;
  std::optional<std::int64_t> catalog_synced_at;
  SyncState sync;
  bool helper_available = false;
  bool helper_outdated = false;
  bool appimage = false;
  std::string key_storage;
  SplitView split;
  std::uint64_t support_unread = 0;
  std::uint64_t usage_today = 0;
  bool online = false;
  std::optional<std::string> selection_group;

  friend bool operator==(const StateSnapshot&, const StateSnapshot&) = default;
};

}  // namespace zorv::engine
