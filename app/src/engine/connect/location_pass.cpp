/*
 * Turns the stored records into candidates for one attempt and picks from them in two stages, the
 * cheap one first. build_location_pass copies the network's statistics, works out the exclusions
 * and judges each record by its own fields; pick_pass_candidate then opens payloads through a
 * callback, only where the choice asks for one. hysteria2_substitute comes last: it takes the
 * chosen id and may name another configuration to attempt in its place.
 */
#include "engine/connect/location_pass.hpp"

#include <algorithm>

#include "engine/connect/location_choice.hpp"
#include "mapper/map_envelope.hpp"
#include "store/sealed_payload.hpp"
#include "store/stored_records.hpp"

namespace zorv::engine {

std::unordered_set<std::string> hysteria2_first_nodes(const store::StoreData& data, store::NetworkType network_type,
                                                      std::int64_t now) {
  const std::string_view cellular = store::network_type_name(store::NetworkType::kCellular);
  // The age limit is inclusive, and a list without an arrival time counts as stale.
  const bool fresh = data.hysteria2_first_at && now - *data.hysteria2_first_at <= kHysteria2FirstMaxAgeMs;
  if (network_type != store::NetworkType::kCellular || !fresh || data.hysteria2_first_network != cellular) return {};
  return {data.hysteria2_first.begin(), data.hysteria2_first.end()};
}

std::vector<std::string> still_excluded(const store::StoreData& data, const std::vector<TriedConfig>& tried) {
  std::vector<std::string> excluded;
  for (const TriedConfig& t : tried) {
    const ConfigRecord* record = store::find_record(data.records, t.config_id);
    // The revision decides: a configuration tried at revision 1 and now stored at 2 is open to
    // another attempt, and one no longer stored needs no exclusion.
    if (record != nullptr && record->revision == t.revision) excluded.push_back(t.config_id);
  }
  return excluded;
}

selection::ConfigCandidate candidate_view(const ConfigRecord& record) {
  selection::ConfigCandidate view;
  view.expires_at = record.expires_at;
  view.config_id = record.config_id;
  view.location_id = record.location_id;
  view.server_priority = record.server_priority;
  view.origin = record.origin;
  view.selection_policy = record.selection_policy;
  view.status = record.status;
  view.protocol = record.protocol;
  return view;
}

bool is_usable_by_record(const ConfigRecord& record, const store::StoreData& data, std::int64_t now) {
  const auto rejected = data.auth_rejected_until.find(record.config_id);
  // A rejection ends at its stored time: at exactly that moment the record is usable again.
  const bool auth_rejected = rejected != data.auth_rejected_until.end() && rejected->second > now;
  return !record.invalid_reason && !auth_rejected;
}

bool payload_opens_and_maps(const ConfigRecord& record, const store::VaultKey& key) {
  const auto payload = store::open_config_payload(key, record);
  // try_map_envelope yields a value when mapping fails, hence the negation. The test of payload
  // comes first because an unopened one must not be dereferenced.
  return payload && !mapper::try_map_envelope(*payload);
}

LocationPass build_location_pass(const store::StoreData& data, NetworkProfile profile,
                                 const std::vector<TriedConfig>& tried, std::int64_t now) {
  LocationPass pass;
  pass.profile = std::move(profile);
  // The id is read from pass.profile because the parameter has been moved from. A network without
  // an entry keeps default statistics.
  if (const auto it = data.stats.find(pass.profile.id); it != data.stats.end()) pass.stats = it->second;
  pass.hysteria2_first = hysteria2_first_nodes(data, pass.profile.network_type, now);
  pass.excluded = still_excluded(data, tried);
  pass.candidates.reserve(data.records.size());
  // Unusable records get a view too. Skipping one would shift the positions, and the payload check
  // in pick_pass_candidate uses a candidate's index directly on data.records.
  for (const ConfigRecord& record : data.records) {
    selection::ConfigCandidate view = candidate_view(record);
    view.usable = is_usable_by_record(record, data, now);
    pass.candidates.push_back(std::move(view));
  }
  return pass;
}

std::optional<selection::ConfigCandidate> pick_pass_candidate(const LocationPass& pass, const store::StoreData& data,
                                                              const store::VaultKey& key,
                                                              selection::CandidateFilter filter, std::int64_t now) {
  // filter is this function's own copy, so overwriting these two fields leaves the caller's filter
  // as it was.
  filter.excluded = pass.excluded;
  filter.now = now;
  const selection::ConfigCandidate* chosen =
      pick_location_candidate(pass.candidates, filter, pass.stats,
                              [&](std::size_t index) { return payload_opens_and_maps(data.records[index], key); });
  if (chosen == nullptr) return std::nullopt;
  return *chosen;
}

std::optional<std::string> hysteria2_substitute(const store::StoreData& data, const LocationPass& pass,
                                                const std::string& chosen_config_id) {
  const ConfigRecord* chosen = store::find_record(data.records, chosen_config_id);
  if (chosen == nullptr || chosen->protocol != Protocol::kXray || pass.hysteria2_first.empty()) return std::nullopt;
  if (!pass.hysteria2_first.contains(chosen->node_name.value_or(std::string()))) return std::nullopt;
  // Records are taken in store order, without scores or priorities, and no payload is opened here.
  for (const ConfigRecord& record : data.records) {
    if (record.location_id != chosen->location_id || record.protocol != Protocol::kHysteria2 ||
        record.status != RecordStatus::kActive || record.invalid_reason) {
      continue;
    }
    const auto stats = pass.stats.configs.find(record.config_id);
    // Only the current run of failures counts: a record with earlier failures but a run of 0 still
    // qualifies, and so does one without statistics.
    if (stats == pass.stats.configs.end() || stats->second.consecutive_failures == 0) return record.config_id;
  }
  return std::nullopt;
}

}  // namespace zorv::engine
