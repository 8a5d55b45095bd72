// Which periodic duties a monitor tick runs, by its number alone (3 s a tick).
#pragma once

#include <cstdint>

namespace zorv::engine {

inline constexpr std::uint64_t kStoreSaveEveryTicks = 10;
inline constexpr std::uint64_t kCatalogSyncEveryTicks = 600;
inline constexpr std::uint64_t kTelemetryEveryTicks = 20;
inline constexpr std::uint64_t kPolicyRefreshEveryTicks = 100;
inline constexpr std::uint64_t kBackgroundRefreshEveryTicks = 300;
// The first refreshes wait a tick, so start-up's own requests go first.
inline constexpr std::uint64_t kFirstRefreshTick = 2;

struct TickDuties {
  bool save_store = false;          // only while connected and the tunnel runs
  bool catalog_sync = false;        // awaited
  bool telemetry = false;           // session results, then attempt reports; awaited
  bool policy_refresh = false;      // spawned
  bool background_refresh = false;  // spawned

  friend bool operator==(const TickDuties&, const TickDuties&) = default;
};

// `catalog_stale` matters only on tick 1.
TickDuties tick_duties(std::uint64_t tick, bool catalog_stale);

}  // namespace zorv::engine
