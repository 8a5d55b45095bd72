/*
 * Copies each location entry field by field into the form the ranking reads, without dropping or
 * reordering any.
 */
#include "engine/ranking/ranking_entries.hpp"

namespace zorv::engine {

std::vector<RankingEntry> ranking_entries(const std::vector<LocationEntry>& entries) {
  std::vector<RankingEntry> out;
  out.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const LocationEntry& e = entries[i];
    // The position in the full list is recorded here, so it survives a later limiting to one
    // location or a change of order.
    out.push_back(RankingEntry{
        .id = e.source_id,
        .name = e.name,
        .location_key = e.key,
        .config_ids = e.config_ids,
        .tier = e.tier,
        .address = e.address,
        .node_id = e.node_id,
        .order_index = i,
        .rankable = e.from_server_list,
        .available = e.available,
    });
  }
  return out;
}

}  // namespace zorv::engine
