/*
 * Folds a flat list of location entries into one view per location key, orders the views for
 * display, and answers look-ups on the same list. The first entry of a key creates its view
 * through new_view and later ones are folded in by merge_entry, so the order of the input decides
 * whatever the merge leaves alone. A second pass fills what depends on the final server count, and
 * the sort comes last. tier_rank serves both the merge and the sort.
 */
#include "engine/ranking/location_views.hpp"

#include <algorithm>
#include <unordered_map>

#include "json/small_parsers.hpp"
#include "select/location_key.hpp"

namespace zorv::engine {
namespace {

constexpr std::string_view kOptimalSuffix = " RU";
constexpr std::string_view kOptimalCountry = "RU";

// Name, country code and the optimal flag are settled here for good: merge_entry leaves them
// alone, so the first entry of a key decides them.
LocationView new_view(const LocationEntry& entry) {
  LocationView view;
  view.id = entry.key;
  view.name = display_location_name(entry);
  const bool optimal = entry.key == selection::kOptimalLocationKey;
  view.country_code = optimal ? std::optional<std::string>(kOptimalCountry) : entry.country_code;
  view.protocols = entry.protocols;
  view.available = entry.available;
  view.disabled_by_server = entry.disabled_by_server;
  view.tier = entry.tier;
  view.latency_ms = entry.latency_ms;
  view.background_day = entry.background_day;
  view.background_night = entry.background_night;
  view.servers = 1;
  view.optimal = optimal;
  if (entry.address) view.hosts.push_back(*entry.address);
  return view;
}

void merge_entry(LocationView& view, const LocationEntry& entry) {
  view.available = view.available || entry.available;
  // Stays true only while each merged entry is disabled; one enabled server clears it for the
  // whole location.
  view.disabled_by_server = view.disabled_by_server && entry.disabled_by_server;
  ++view.servers;
  if (entry.address && std::find(view.hosts.begin(), view.hosts.end(), *entry.address) == view.hosts.end()) {
    view.hosts.push_back(*entry.address);
  }
  // A view without a tier takes whatever text comes next; otherwise only a strictly lower rank
  // replaces it. "GOLD" (2) gives way to "PREMIUM" (1), but stays when "FREE" (also 2) follows.
  if (!view.tier || (entry.tier && tier_rank(entry.tier) < tier_rank(view.tier))) {
    if (entry.tier) view.tier = entry.tier;
  }
  if (entry.latency_ms && (!view.latency_ms || *entry.latency_ms < *view.latency_ms))
    view.latency_ms = entry.latency_ms;
  bool added = false;
  for (Protocol p : entry.protocols) {
    if (std::find(view.protocols.begin(), view.protocols.end(), p) == view.protocols.end()) {
      view.protocols.push_back(p);
      added = true;
    }
  }
  if (added) std::sort(view.protocols.begin(), view.protocols.end());
  // Both pictures are replaced together, so day and night never come from two different entries.
  if (!view.background_day) {
    view.background_day = entry.background_day;
    view.background_night = entry.background_night;
  }
}

}  // namespace

int tier_rank(const std::optional<std::string>& tier) {
  const auto parsed = json::parse_tier_name(tier ? std::optional<std::string_view>(*tier) : std::nullopt);
  if (!parsed) return 2;
  return *parsed == json::NodeTier::kVip ? 0 : 1;
}

std::vector<LocationView> build_location_views(const std::vector<LocationEntry>& entries) {
  std::vector<LocationView> views;
  // The keys are borrowed from entries, which stays unchanged here; views would not do as a
  // source, since its strings move when the vector grows.
  std::unordered_map<std::string_view, std::size_t> view_of_key;
  std::vector<const LocationEntry*> first_entry;
  for (const LocationEntry& entry : entries) {
    // The size before the push is the index of the new view, and first_entry grows in step, so one
    // index serves both.
    const auto [it, inserted] = view_of_key.try_emplace(entry.key, views.size());
    if (inserted) {
      views.push_back(new_view(entry));
      first_entry.push_back(&entry);
    } else {
      merge_entry(views[it->second], entry);
    }
  }
  for (std::size_t i = 0; i < views.size(); ++i) {
    if (views[i].servers == 1) views[i].address = first_entry[i]->address;
  }
  // Ranks are computed once per view, so the comparator doesn't parse tier names again at each
  // comparison.
  std::vector<int> ranks;
  ranks.reserve(views.size());
  for (const LocationView& v : views) ranks.push_back(tier_rank(v.tier));
  std::vector<std::size_t> order(views.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (ranks[a] != ranks[b]) return ranks[a] < ranks[b];
    return views[a].name < views[b].name;
  });
  std::vector<LocationView> sorted;
  sorted.reserve(views.size());
  for (std::size_t i : order) sorted.push_back(std::move(views[i]));
  return sorted;
}

std::string display_location_name(const LocationEntry& entry) {
  std::string name = selection::normalize_location_title(entry.name);
  if (entry.key != selection::kOptimalLocationKey) return name;
  // Only the comparison uses upper case, so "Optimal ru" is returned as written. The suffix
  // includes its space, which is why a plain "RU" becomes "RU RU".
  const std::string upper = selection::to_unicode_upper(name);
  if (upper.size() >= kOptimalSuffix.size() && upper.ends_with(kOptimalSuffix)) return name;
  return name + std::string(kOptimalSuffix);
}

std::string find_location(const std::vector<LocationEntry>& entries, std::string_view key) {
  for (const LocationEntry& entry : entries) {
    if (entry.key == key) return display_location_name(entry);
  }
  return std::string(key);
}

std::optional<std::string> resolve_location_key(const store::StoreData& data, const std::vector<LocationEntry>& entries,
                                                std::string_view identifier) {
  if (identifier.starts_with(selection::kLocationKeyPrefix)) return std::string(identifier);
  for (const LocationEntry& entry : entries) {
    if (entry.source_id == identifier ||
        std::find(entry.config_ids.begin(), entry.config_ids.end(), identifier) != entry.config_ids.end()) {
      return entry.key;
    }
  }
  // Records come last, so a location that has left the entries still gets a key, built from the
  // record's own name and country.
  for (const ConfigRecord& record : data.records) {
    if (record.location_id == identifier) {
      return selection::make_location_key(
          record.display_name,
          record.country_code ? std::optional<std::string_view>(*record.country_code) : std::nullopt);
    }
  }
  return std::nullopt;
}

std::optional<LocationMatch> collect_matching_locations(const std::optional<std::string>& key,
                                                        const std::vector<LocationEntry>& entries) {
  // No key gives no match at all, while a key that fits no entry gives a match with an empty id
  // list.
  if (!key) return std::nullopt;
  LocationMatch match;
  match.key = *key;
  for (const LocationEntry& entry : entries) {
    if (entry.key != *key) continue;
    if (entry.from_server_list) {
      match.from_server_list = true;
    } else {
      match.location_ids.push_back(entry.source_id);
    }
  }
  return match;
}

}  // namespace zorv::engine
