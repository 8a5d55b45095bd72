// Daily counts of the traffic through the service's own configurations, from the byte counters
// of the daemon's status. The counters grow for one tunnel session and restart with the next, so
// each reading adds its increase over the previous reading of the same session.
#pragma once

#include <cstdint>

#include "helper_protocol/records.hpp"
#include "store/store_data.hpp"

namespace zorv::engine {

class Engine;

// Days kept in the count; the usage report's record of sent days shrinks with it.
inline constexpr std::size_t kMaxUsageDays = 30;

// Counts one reading into `data`: only for the active session's attempt, only for a configuration
// of the service (its own, or from one of its lists), from zorvBytes or, without split tunnelling,
// the larger of rx and tx. The day is the UTC+3 date of now_ms.
void count_session_traffic(store::StoreData& data, const helper_protocol::HelperStatus& status, std::int64_t now_ms);

// count_session_traffic under the store lock, now from the engine's clock. Does not save: the
// monitor saves every 10 ticks, the session endings right after.
void record_session_traffic(Engine& engine, const helper_protocol::HelperStatus& status);

}  // namespace zorv::engine
