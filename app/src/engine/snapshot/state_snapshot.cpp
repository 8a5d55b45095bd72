/*
 * Builds the state snapshot in two stages. What needs files or takes the store lock itself is
 * collected first; then, with the state locks held, the list views come from the snapshot cache
 * and the remaining fields are copied from the live state. The cache builds views only when their
 * basis has changed, so whatever the views depend on must show in that basis. The other functions
 * here derive single parts of the snapshot from store data and take no lock themselves.
 */
#include "engine/snapshot/state_snapshot.hpp"

#include <algorithm>

#include "api/client_identity.hpp"
#include "engine/engine.hpp"
#include "engine/network_link.hpp"
#include "engine/selection_policy_refresh.hpp"
#include "engine/state_snapshot_cache.hpp"
#include "pictures/background_files.hpp"
#include "services/support_inbox.hpp"
#include "store/records_server_list.hpp"
#include "store/stored_records.hpp"
#include "store/usage_day.hpp"
#include "text.hpp"

namespace zorv::engine {
namespace {

constexpr std::size_t kDeviceShortBytes = 8;
constexpr std::string_view kAppImageVariable = "APPIMAGE";

// The 26 regional indicator letters of Unicode, A to Z; a flag is written as two of them.
bool is_regional_indicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

// The name without any leading flag letters, trimmed.
std::string_view without_flag_letters(std::string_view name) {
  std::size_t pos = 0;
  // Goes scalar by scalar, not byte by byte: each flag letter takes 4 bytes in UTF-8, so "🇩🇪
  // Germany" stops at byte 8 and the trim leaves "Germany". A name made only of flag letters gives
  // an empty text.
  while (pos < name.size()) {
    const text::ScalarAt at = text::decode_scalar_at(name, pos);
    if (!is_regional_indicator(at.value)) break;
    pos += at.size;
  }
  return text::trim(name.substr(pos));
}

std::optional<std::string> imported_tier(const ConfigRecord& record, const store::ServerList& list) {
  const std::string_view name = record.display_name;
  const auto split = split_at_last_middle_dot(name);
  // Only the part before the last middle dot is looked up; a name without one is used whole.
  const std::string_view base = split ? split->first : name;
  const auto& tiers = list.node_tiers;
  // The name as written wins; the form without flag letters is tried only after it, so a tier
  // listed with its flag is found first.
  if (auto it = tiers.find(std::string(base)); it != tiers.end()) return it->second;
  if (auto it = tiers.find(std::string(without_flag_letters(base))); it != tiers.end()) return it->second;
  return std::nullopt;
}

std::vector<ServerListView> server_list_views(const store::StoreData& data) {
  std::vector<ServerListView> views;
  views.reserve(data.server_lists.size());
  for (const store::ServerList& list : data.server_lists) {
    views.push_back({list.id, list.title, list.zorv, list.expires_at, list.fetched_at, list.last_error, list.skipped});
  }
  return views;
}

}  // namespace

std::vector<ImportedView> collect_imported_views(const store::StoreData& data) {
  std::vector<ImportedView> views;
  for (const ConfigRecord& record : data.records) {
    if (record.origin != RecordOrigin::kUserImported) continue;
    // Stays null for a record without a list id or whose list is not found; such a record is still
    // shown, without a tier.
    const store::ServerList* list = nullptr;
    if (record.server_list_id) {
      // Records of the service's own lists are left out here; selection_group resolves a selection
      // of one of them to its location instead.
      if (store::is_service_list(data.server_lists, *record.server_list_id)) continue;
      list = store::find_server_list(data.server_lists, *record.server_list_id);
    }
    views.push_back(ImportedView{
        .id = record.config_id,
        .name = record.display_name,
        .protocol = record.protocol,
        .endpoint = record.endpoint_label,
        .country_code = record.country_code,
        .list_id = record.server_list_id,
        .tier = list != nullptr ? imported_tier(record, *list) : std::nullopt,
    });
  }
  return views;
}

std::optional<std::string> selection_group(const store::StoreData& data, const std::vector<LocationEntry>& entries) {
  const store::Selection& selection = data.selection;
  switch (selection.mode) {
    case store::SelectionMode::kAuto:
      return std::nullopt;
    case store::SelectionMode::kLocation:
      return resolve_location_key(data, entries, selection.id);
    case store::SelectionMode::kImported: {
      const ConfigRecord* record = store::find_record(data.records, selection.id);
      // The order matters: the record and its list id are tested before they are used. A selection
      // whose record is gone gives no group.
      if (record == nullptr || !record->server_list_id ||
          !store::is_service_list(data.server_lists, *record->server_list_id)) {
        return std::nullopt;
      }
      return resolve_location_key(data, entries, selection.id);
    }
  }
  // Each case above returns, so only a mode without a case of its own gets here.
  return std::nullopt;
}

std::uint64_t usage_today(const store::TrafficUsage& usage, std::int64_t now_ms) {
  // Days are compared as text in the store's own format. The usage day follows UTC+3, so the count
  // starts again from 0 at 21:00 UTC.
  const std::string today = store::usage_day_text(now_ms);
  for (const store::DailyCount& count : usage.days) {
    if (count.day == today) return count.bytes;
  }
  return 0;
}

StateSnapshot build_state_snapshot(Engine& engine) {
  // The policy is read before the locks (its read takes the store lock itself), so the views'
  // basis takes the store's generation before it: a store write in between then leaves the basis
  // naming older data than the views were made from, and the next snapshot builds anew, instead
  // of views of the old policy kept under the newer generation.
  const std::uint64_t generation = engine.store_generation();
  const std::optional<selection::SelectionPolicy> policy = load_selection_policy(engine);
  StateSnapshot snapshot;
  snapshot.app_version = std::string(api::kAppVersion);
  snapshot.device_short = engine.device_id().substr(0, kDeviceShortBytes);
  snapshot.key_storage = std::string(store::key_source_text(engine.vault_key().source));
  // Read from /proc, /sys and the photo folder before the locks: file reads never run under them.
  // The one folder listing gives both the views' pictures and the basis's photo names, so views
  // are never kept for names other than the ones they were made from.
  snapshot.online = read_link_state(engine.paths());
  // The context's now_ms serves both the list expiry and the usage day below, so one snapshot does
  // not mix two times for them.
  LocationContext context = engine.location_context();
  context.photos = pictures::CachedBackgrounds(engine.backgrounds_dir());

  // The references passed in belong to the locked state, so what the snapshot keeps is copied
  // before the callback ends. Nothing in here may take the store lock again, as
  // load_selection_policy would.
  engine.with_state_locks([&](const store::StoreState& state, const ConnectionView& view,
                              const std::optional<ConnectPrompt>& prompt, const SyncState& sync, bool helper_available,
                              std::optional<std::uint32_t> helper_version) {
    const store::StoreData& data = state.data;
    // The generation covers store writes; the other three cover what changes without one. A policy
    // that becomes readable 500 ms later flips has_value(), a list that passes its expiry changes
    // the expired lists, and a new photo changes the names.
    SnapshotBasis basis{generation, policy.has_value(), expired_server_lists(data, context.now_ms),
                        context.photos.names()};
    // The lambda runs only when the kept views do not fit this basis.
    SnapshotDerivedViews derived = engine.snapshot_views().views_for(std::move(basis), [&] {
      // Location views and selection group come from the same entries, so the group cannot name a
      // location from another build.
      const std::vector<LocationEntry> entries = build_location_list(data, policy, context);
      return SnapshotDerivedViews{build_location_views(entries), collect_imported_views(data), server_list_views(data),
                                  selection_group(data, entries)};
    });
    snapshot.locations = std::move(derived.locations);
    snapshot.imported = std::move(derived.imported);
    snapshot.server_lists = std::move(derived.server_lists);
    snapshot.selection_group = std::move(derived.selection_group);
    snapshot.split.enabled = data.app_split.enabled;
    snapshot.split.apps = data.app_split.apps;
    snapshot.support_unread = services::count_unread_support(data.support);
    // Read anew for each snapshot, outside the kept views: the day can turn while the basis stays
    // the same.
    snapshot.usage_today = usage_today(data.traffic_usage, context.now_ms);
    snapshot.connection = view;
    snapshot.prompt = prompt;
    snapshot.selection = data.selection;
    snapshot.plan = data.subscription.plan;
    snapshot.subscription_ends_at = data.subscription.ends_at;
    snapshot.access_denied = data.managed_access_denied;
    snapshot.catalog_synced_at = data.catalog_synced_at;
    snapshot.sync = sync;
    snapshot.helper_available = helper_available;
    // Version 1 counts as outdated, 2 does not; with no known version the flag stays false.
    snapshot.helper_outdated = helper_version && *helper_version < kSplitHelperProtocolVersion;
    // Only the variable's presence counts, not its value.
    snapshot.appimage = engine.environment().variable(kAppImageVariable).has_value();
  });
  return snapshot;
}

}  // namespace zorv::engine
