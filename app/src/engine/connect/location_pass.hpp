// One pass of the location connect, built afresh from the store: the network it runs on, that
// network's statistics, the configurations already tried, and one candidate view per record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/network_profile.hpp"
#include "select/eligibility.hpp"
#include "select/stats.hpp"
#include "store/store_data.hpp"
#include "store/vault_key.hpp"

namespace zorv::engine {

// A hysteria2-first list for a mobile network is followed this long after it came.
inline constexpr std::int64_t kHysteria2FirstMaxAgeMs = 299'999;

// A configuration the walk attempted, with the revision it had then.
struct TriedConfig {
  std::string config_id;
  std::optional<std::uint32_t> revision;
};

struct LocationPass {
  NetworkProfile profile;
  NetworkStats stats;  // a copy: the attempts change the stored ones
  std::unordered_set<std::string> hysteria2_first;
  std::vector<std::string> excluded;  // one entry per tried configuration still stored in that revision
  std::vector<selection::ConfigCandidate> candidates;  // one per record, in store order
};

// The nodes whose HYSTERIA2 configuration goes before their XRAY one on this network now: the
// stored list while it is fresh and was made for a mobile network, on a mobile network only.
std::unordered_set<std::string> hysteria2_first_nodes(const store::StoreData& data, store::NetworkType network_type,
                                                      std::int64_t now);

// The tried configurations whose record is still stored with the revision tried.
std::vector<std::string> still_excluded(const store::StoreData& data, const std::vector<TriedConfig>& tried);

// The record's view, its usable flag not yet decided (false).
selection::ConfigCandidate candidate_view(const ConfigRecord& record);

// What the record itself says of its use at `now`: no invalid reason and not auth-rejected.
bool is_usable_by_record(const ConfigRecord& record, const store::StoreData& data, std::int64_t now);

// The rest of a usable configuration: its payload opens and maps.
bool payload_opens_and_maps(const ConfigRecord& record, const store::VaultKey& key);

// The caller holds the store lock and detected `profile` before taking it: the detection reads
// /proc and /sys, and the page's snapshot waits on that lock. The candidates' usable flag is what
// their records say; their payloads are left to pick_pass_candidate, which opens only those the
// choice needs.
LocationPass build_location_pass(const store::StoreData& data, NetworkProfile profile,
                                 const std::vector<TriedConfig>& tried, std::int64_t now);

// The candidate the pass attempts (before any hysteria2-first substitute), or none: the choice
// over the usable candidates that `filter` (its excluded ids and now taken from the pass) and the
// pass's statistics let through. The caller holds the store lock since the pass was built: the
// candidates stand for `data.records` one for one.
std::optional<selection::ConfigCandidate> pick_pass_candidate(const LocationPass& pass, const store::StoreData& data,
                                                              const store::VaultKey& key,
                                                              selection::CandidateFilter filter, std::int64_t now);

// On a hysteria2-first network, the HYSTERIA2 configuration to try instead of the chosen XRAY one of
// a listed node: the first ACTIVE valid one of the same location that has not failed in a row on
// this network. It ignores the eligibility filter and the tried list. The caller holds the store lock.
std::optional<std::string> hysteria2_substitute(const store::StoreData& data, const LocationPass& pass,
                                                const std::string& chosen_config_id);

}  // namespace zorv::engine
