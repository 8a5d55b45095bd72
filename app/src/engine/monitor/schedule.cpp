/*
 * Works out a tick's duties from its number and one staleness flag, without any state, so the same
 * input gives the same answer.
 */
#include "engine/monitor/schedule.hpp"

namespace zorv::engine {
namespace {

// Zero divides evenly by any period, so tick 0 is ruled out and starts nothing.
bool is_multiple(std::uint64_t tick, std::uint64_t period) { return tick != 0 && tick % period == 0; }

}  // namespace

TickDuties tick_duties(std::uint64_t tick, bool catalog_stale) {
  return TickDuties{
      .save_store = is_multiple(tick, kStoreSaveEveryTicks),
      .catalog_sync = is_multiple(tick, kCatalogSyncEveryTicks) || (tick == 1 && catalog_stale),
      .telemetry = is_multiple(tick, kTelemetryEveryTicks),
      .policy_refresh = tick == kFirstRefreshTick || is_multiple(tick, kPolicyRefreshEveryTicks),
      .background_refresh = tick == kFirstRefreshTick || is_multiple(tick, kBackgroundRefreshEveryTicks),
  };
}

}  // namespace zorv::engine
