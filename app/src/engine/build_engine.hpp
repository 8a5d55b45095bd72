// Start-up's one call into the engine: builds the API client and then the Engine.
//
// main(), in order: an api::HttpLibrary (before any thread starts), the vault key, the store,
// the device identifier; a RunTime, a SystemAsyncClock, a sys::ProcessEnvironment and an
// apps::RootedFileSystem that live until the process ends; then build_engine. A failure is
// fatal and names the client that could not be built.
#pragma once

#include <memory>
#include <string>

#include "api/http_client_settings.hpp"
#include "async_clock.hpp"
#include "engine/engine.hpp"
#include "engine/run_time.hpp"
#include "result.hpp"
#include "store/store_file.hpp"
#include "store/vault_key.hpp"
#include "sys/system_paths.hpp"

namespace zorv::engine {

struct EngineStart {
  std::string device_id;
  store::StoreState store;
  store::VaultKey vault_key;
  sys::SystemPaths paths;  // SystemPaths::standard(environment) in production
  apps::AppsPlatform apps;
  // Tests only: how all three clients reach the test server.
  api::TestTlsOptions test_tls{};
  ProbeFn latency_probe{};                                  // tests only
  HelperSocketTimeouts helper_timeouts{};                   // tests only
  uid_t helper_user_id = kDaemonUserId;                     // tests only
  std::unique_ptr<services::HostResolver> host_resolver{};  // tests only
};

// The API client (5 s / 25 s, the user agent) with the stored origins, then the engine with its
// probe and download clients. Fails with "HTTP client", "probe client" or "download client".
Result<std::shared_ptr<Engine>, std::string> build_engine(RunTime& run_time, const AsyncClock& clock,
                                                          EngineStart start);

// Stops the engine's three HTTP clients (transfers abandoned, threads joined). Call it before the
// run time stops: a transfer that ends later would post its completion into the stopped pools.
// The api::HttpLibrary outlives the clients.
void stop_http_clients(Engine& engine);

}  // namespace zorv::engine
