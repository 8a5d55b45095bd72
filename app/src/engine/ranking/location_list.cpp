/*
 * Turns the store's server records into the list of locations, working on pointers and views into
 * the store until an entry is filled. ListBuilder goes through the service's own lists first and
 * the catalogue second, because the first pass records which list claimed each key and the second
 * drops locations whose key is taken. Both passes group records, work out a key, let a policy
 * node's group key replace it, and then fill in the remaining fields. The small text functions at
 * the end give the names and hosts that the grouping relies on.
 */
#include "engine/ranking/location_list.hpp"

#include <algorithm>
#include <unordered_map>

#include "decimal.hpp"
#include "select/location_key.hpp"
#include "server_lists/list_code.hpp"
#include "text.hpp"

namespace zorv::engine {
namespace {

constexpr std::string_view kMiddleDot = " \u00B7 ";
constexpr std::string_view kLabelCountSeparator = " +";
constexpr std::string_view kInvalidLinkError = server_lists::code_text(server_lists::ListCode::kInvalidLink);
constexpr std::string_view kPaidAccess = "paid";

bool is_valid(const ConfigRecord& record) { return record.status == RecordStatus::kActive && !record.invalid_reason; }

// The result points into `text`, so the string has to outlive it; a temporary must not be passed.
std::optional<std::string_view> view_of(const std::optional<std::string>& text) {
  return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

// The valid records' protocols and configIds, in protocol then configId order.
void fill_valid_records(LocationEntry& entry, const std::vector<const ConfigRecord*>& group) {
  std::vector<const ConfigRecord*> valid;
  for (const ConfigRecord* r : group) {
    if (is_valid(*r)) valid.push_back(r);
  }
  // Sorting by protocol puts equal protocols side by side, which is why comparing with the last
  // one added is enough to keep `protocols` free of duplicates. Xray "x2", Xray "x1" and Hysteria2
  // "h" give the ids h, x1, x2 and two protocols.
  std::stable_sort(valid.begin(), valid.end(), [](const ConfigRecord* a, const ConfigRecord* b) {
    if (a->protocol != b->protocol) return a->protocol < b->protocol;
    return a->config_id < b->config_id;
  });
  entry.config_ids.reserve(valid.size());
  for (const ConfigRecord* r : valid) {
    entry.config_ids.push_back(r->config_id);
    if (entry.protocols.empty() || entry.protocols.back() != r->protocol) entry.protocols.push_back(r->protocol);
  }
  entry.available = !valid.empty();
}

std::optional<std::string> first_node_id(const std::vector<const ConfigRecord*>& group) {
  for (const ConfigRecord* r : group) {
    if (r->node_id) return r->node_id;
  }
  return std::nullopt;
}

// Records grouped by a text, groups in the order of their first records.
template <class Key>
struct Groups {
  // `index` holds positions in `groups`, not pointers, so it stays right when the vector grows.
  std::vector<std::pair<Key, std::vector<const ConfigRecord*>>> groups;
  std::unordered_map<Key, std::size_t> index;

  void add(Key key, const ConfigRecord* record) {
    // groups.size() is the position a new group is about to get, so the append must follow at
    // once. For a known key try_emplace changes nothing and returns the old position.
    auto [it, inserted] = index.try_emplace(key, groups.size());
    if (inserted) groups.emplace_back(key, std::vector<const ConfigRecord*>{});
    groups[it->second].second.push_back(record);
  }
};

// The service's own lists that may give entries, in their order.
std::vector<const store::ServerList*> usable_service_lists(const store::StoreData& data, std::int64_t now_ms) {
  std::vector<const store::ServerList*> lists;
  for (const store::ServerList& list : data.server_lists) {
    if (list.zorv) lists.push_back(&list);
  }
  // A list without an expiry counts as 0 here and so sorts behind those with a positive expiry,
  // although it never expires. The stable sort leaves full ties in stored order.
  std::stable_sort(lists.begin(), lists.end(), [](const store::ServerList* a, const store::ServerList* b) {
    const std::int64_t ea = a->expires_at.value_or(0);
    const std::int64_t eb = b->expires_at.value_or(0);
    if (ea != eb) return ea > eb;
    return a->access == kPaidAccess && b->access != kPaidAccess;
  });
  // The expiry moment itself is already too late: at now_ms 1000 a list expiring at 1000 goes and
  // one expiring at 1001 stays.
  std::erase_if(lists, [now_ms](const store::ServerList* list) {
    return list->last_error == kInvalidLinkError || (list->expires_at && *list->expires_at <= now_ms);
  });
  return lists;
}

// Tries the name as it stands, then without its flag, so a tier stored under "Berlin" is found for
// "🇩🇪 Berlin". The exact name wins when both are stored.
std::optional<std::string> list_tier(const store::ServerList& list, std::string_view base) {
  const auto& tiers = list.node_tiers;
  if (auto it = tiers.find(std::string(base)); it != tiers.end()) return it->second;
  if (auto it = tiers.find(std::string(selection::split_flag_prefix(base).rest)); it != tiers.end()) {
    return it->second;
  }
  return std::nullopt;
}

// Takes the first label that yields a host; records without a label, or with an empty one, are
// passed over.
std::optional<std::string> group_address(const std::vector<const ConfigRecord*>& group) {
  for (const ConfigRecord* r : group) {
    if (!r->endpoint_label) continue;
    if (auto host = endpoint_host(*r->endpoint_label)) return std::string(*host);
  }
  return std::nullopt;
}

// Serves one build: build() moves the entries out. It keeps references to the store data and the
// context, and its maps hold views into the store, so both must stay alive and unchanged until
// build() returns.
class ListBuilder {
 public:
  ListBuilder(const store::StoreData& data, const std::optional<selection::SelectionPolicy>& policy,
              const LocationContext& context)
      : data_(data), context_(context) {
    if (policy) policy_nodes_.emplace(policy->nodes);
  }

  std::vector<LocationEntry> build() {
    // This order matters: the catalogue pass reads claimed_by_list_, which the list pass fills.
    add_service_list_entries();
    add_catalogue_entries();
    return std::move(entries_);
  }

 private:
  // None means "keep the key you have": there is no policy, no node matches, or the matching node
  // has no group key.
  std::optional<std::string> group_key_of(std::string_view name, std::string_view title) const {
    if (!policy_nodes_) return std::nullopt;
    const selection::PolicyNode* node = policy_nodes_->find(name, title);
    return node != nullptr ? node->group_key : std::nullopt;
  }

  void add_service_list_entries() {
    // Sorts the records by list in one pass, so the loop below need not scan all of them for each
    // list.
    std::unordered_map<std::string_view, std::vector<const ConfigRecord*>> records_of_list;
    for (const ConfigRecord& r : data_.records) {
      if (r.server_list_id) records_of_list[*r.server_list_id].push_back(&r);
    }
    for (const store::ServerList* list : usable_service_lists(data_, context_.now_ms)) {
      const auto found = records_of_list.find(list->id);
      if (found == records_of_list.end()) continue;
      Groups<std::string_view> by_base;
      for (const ConfigRecord* r : found->second) by_base.add(location_base_name(r->display_name), r);
      for (const auto& [base, group] : by_base.groups) add_service_list_group(*list, base, group);
    }
  }

  void add_service_list_group(const store::ServerList& list, std::string_view base,
                              const std::vector<const ConfigRecord*>& group) {
    LocationEntry entry;
    for (const ConfigRecord* r : group) {
      if (r->country_code) {
        entry.country_code = r->country_code;
        break;
      }
    }
    // The country has to be settled before the key, which is made from it.
    if (!entry.country_code) entry.country_code = selection::find_flag_country(base);
    entry.key = selection::make_location_key(base, view_of(entry.country_code));
    if (auto group_key = group_key_of("", base)) entry.key = std::move(*group_key);
    // Only a claim by another list blocks the group. Two groups of one list may share a key, as
    // two German cities do, and both are kept.
    if (auto claimed = claimed_by_list_.find(entry.key);
        claimed != claimed_by_list_.end() && claimed->second != list.id) {
      return;
    }
    entry.tier = list_tier(list, base);
    fill_valid_records(entry, group);
    // Leaves before the claim is made, so a group dropped here does not keep a later list or the
    // catalogue from offering the same key.
    if (!entry.available && !entry.tier) return;
    entry.address = group_address(group);
    entry.node_id = first_node_id(group);
    entry.source_id = "node:" + list.id + ":" + std::string(base);
    entry.name = std::string(base);
    entry.from_server_list = true;
    // Has to come before the move below, which empties entry.key. A repeated claim by the same
    // list changes nothing.
    claimed_by_list_.try_emplace(entry.key, list.id);
    entries_.push_back(std::move(entry));
  }

  void add_catalogue_entries() {
    Groups<std::string_view> by_location;
    for (const ConfigRecord& r : data_.records) {
      if (r.origin == RecordOrigin::kZorvManaged && r.location_id) by_location.add(*r.location_id, &r);
    }
    for (const auto& [location_id, group] : by_location.groups) add_catalogue_group(location_id, group);
  }

  // The name, key and country come from the group's first record, while the node name and node id
  // may come from any record that has one. Catalogue entries make no claim, so two locations with
  // the same key both stay.
  void add_catalogue_group(std::string_view location_id, const std::vector<const ConfigRecord*>& group) {
    const ConfigRecord& first = *group.front();
    const auto route_it = data_.routes.find(std::string(location_id));
    const store::RouteInfo* route = route_it == data_.routes.end() ? nullptr : &route_it->second;

    LocationEntry entry;
    for (const ConfigRecord* r : group) {
      if (r->node_name) {
        entry.node_name = r->node_name;
        break;
      }
    }
    if (!entry.node_name && route != nullptr) entry.node_name = route->name;
    entry.key = selection::make_location_key(first.display_name, view_of(first.country_code));
    // Without a node name the policy is not asked at all, and the location keeps its own key.
    if (entry.node_name) {
      if (auto group_key = group_key_of(*entry.node_name, first.display_name)) entry.key = std::move(*group_key);
    }
    if (claimed_by_list_.contains(entry.key)) return;

    fill_valid_records(entry, group);
    // is_location_switched_off for this location: the group holds exactly its catalogue records.
    entry.disabled_by_server = !data_.managed_access_denied &&
                               std::none_of(group.begin(), group.end(),
                                            [](const ConfigRecord* r) { return r->status == RecordStatus::kActive; });
    if (entry.node_name) add_pictures(entry, *entry.node_name);
    entry.country_code = first.country_code ? first.country_code : selection::find_flag_country(first.display_name);
    if (route != nullptr) {
      entry.tier = route->tier;
      entry.latency_ms = route->latency_ms;
      entry.address = route->address;
    }
    entry.node_id = first_node_id(group);
    entry.source_id = std::string(location_id);
    entry.name = first.display_name;
    entries_.push_back(std::move(entry));
  }

  void add_pictures(LocationEntry& entry, std::string_view node_name) {
    // The name index is built when the first picture is asked for and then reused. Names are
    // compared without regard to ASCII case, and of two backgrounds with the same name the first
    // one wins.
    if (!background_by_name_) {
      background_by_name_.emplace();
      for (std::size_t i = 0; i < data_.backgrounds.size(); ++i) {
        background_by_name_->try_emplace(text::to_ascii_lower(data_.backgrounds[i].name), i);
      }
    }
    const auto it = background_by_name_->find(text::to_ascii_lower(node_name));
    if (it == background_by_name_->end()) return;
    const store::Background& background = data_.backgrounds[it->second];
    entry.background_day = context_.photos.path_of(background.day);
    entry.background_night = context_.photos.path_of(background.night);
  }

  const store::StoreData& data_;
  const LocationContext& context_;
  std::optional<selection::PolicyNodeIndex> policy_nodes_;
  std::vector<LocationEntry> entries_;
  std::unordered_map<std::string, std::string_view> claimed_by_list_;               // key -> list id
  std::optional<std::unordered_map<std::string, std::size_t>> background_by_name_;  // lower-cased name
};

}  // namespace

std::optional<std::pair<std::string_view, std::string_view>> split_at_last_middle_dot(std::string_view text) {
  // Searches from the end: "A · B · C" splits into "A · B" and "C". The separator is 4 bytes long
  // in UTF-8, so its size is skipped rather than a count of characters.
  const std::size_t at = text.rfind(kMiddleDot);
  if (at == std::string_view::npos) return std::nullopt;
  return std::pair{text.substr(0, at), text.substr(at + kMiddleDot.size())};
}

// Both results are views into `display_name`, which lets them serve as group keys without a copy.
// "🇩🇪 Berlin · Hy2" gives "🇩🇪 Berlin".
std::string_view location_base_name(std::string_view display_name) {
  const auto split = split_at_last_middle_dot(display_name);
  if (!split) return display_name;
  const std::string_view base = text::trim(split->first);
  return base.empty() ? display_name : base;
}

std::optional<std::string_view> endpoint_host(std::string_view label) {
  label = text::trim(label.substr(0, label.find(kLabelCountSeparator)));
  if (label.empty()) return std::nullopt;
  if (label.front() == '[') {
    const std::string_view inside = label.substr(1);
    // A missing "]" gives npos, so "[2001:db8::1" still yields its address.
    const std::string_view host = inside.substr(0, inside.find(']'));
    if (host.empty()) return std::nullopt;
    return host;
  }
  const std::size_t colon = label.rfind(':');
  // A colon in first place is left alone, as cutting there would return an empty host: ":443"
  // stays whole.
  if (colon != std::string_view::npos && colon != 0) {
    const std::string_view port = label.substr(colon + 1);
    // "host:" counts as a port too: an empty port is still all digits here.
    if (port.empty() || is_ascii_digits(port)) {
      return label.substr(0, colon);
    }
  }
  return label;
}

std::vector<LocationEntry> build_location_list(const store::StoreData& data,
                                               const std::optional<selection::SelectionPolicy>& policy,
                                               const LocationContext& context) {
  // The entries own their strings, so the list stays usable after the caller lets go of the store
  // lock.
  return ListBuilder(data, policy, context).build();
}

}  // namespace zorv::engine
