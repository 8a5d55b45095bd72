// The catalogue sync: the service's locations and configurations for this device's subscription,
// fetched under the catalogue lock and merged into the stored records. A failed sync never
// removes a record; its code is returned and left in the engine's sync state.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include <asio/awaitable.hpp>

#include "result.hpp"

namespace zorv::engine {

class Engine;

inline constexpr std::string_view kCatalogPath = "/api/v2/configs/bootstrap";
inline constexpr std::chrono::seconds kCatalogRequestTimeout{60};
// Every configuration of the subscription in one reply: the one call allowed past the usual 4 MiB.
inline constexpr std::size_t kCatalogReplyLimitBytes = 32 << 20;
// The client's one log line, written only when the catalogue request got no reply at all.
inline constexpr std::string_view kCatalogUnreachableLine = "zorv-vpn: catalogue unreachable: ";

// A failed sync's code, as the page and the sync state show it: one of the device login's,
// "API_UNAVAILABLE", "NO_ACTIVE_SUBSCRIPTION", "INVALID_SNAPSHOT:<field>", "STORE_FAILED" or the
// service's refusal reason (any text, the empty one included).
struct CatalogSyncFailure {
  std::string code;

  friend bool operator==(const CatalogSyncFailure&, const CatalogSyncFailure&) = default;
};

using CatalogSyncResult = Result<void, CatalogSyncFailure>;

// One sync at a time (a second caller waits, then runs its own). Refreshes the announced origins
// when due, logs the device in, fetches the catalogue (a 401 drops the device token and tries
// once more) and merges it; a refused reply leaves the store untouched. Starts the usage report
// at the start and, after a success, the routes, photos, attempt upload and IP countries.
asio::awaitable<CatalogSyncResult> run_catalog_sync(Engine& engine);

// A task for connect paths that do not wait: runs a sync and drops its result.
asio::awaitable<void> sync_catalog_in_background(std::shared_ptr<Engine> engine);

// After a successful sync, in order, each to its end: routes with the sync's device token,
// photos, attempt reports, IP countries.
asio::awaitable<void> run_post_sync_refresh_task(std::shared_ptr<Engine> engine, std::string device_token);

}  // namespace zorv::engine
