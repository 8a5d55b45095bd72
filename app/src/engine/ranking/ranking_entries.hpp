// The location list as the optimal ranking reads it.
#pragma once

#include <vector>

#include "engine/ranking/location_list.hpp"
#include "engine/ranking/optimal_snapshot.hpp"

namespace zorv::engine {

// One RankingEntry per location entry, in list order. Only the servers of the service's own
// lists are rankable: those are the locations the optimal connect walks; a catalogue location is
// connected through its records instead.
std::vector<RankingEntry> ranking_entries(const std::vector<LocationEntry>& entries);

}  // namespace zorv::engine
