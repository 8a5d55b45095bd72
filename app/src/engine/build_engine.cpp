#include "engine/build_engine.hpp"

#include <utility>

namespace zorv::engine {

Result<std::shared_ptr<Engine>, std::string> build_engine(RunTime& run_time, const AsyncClock& clock,
                                                          EngineStart start) {
  auto http = api::HttpClient::create(api::kApiClientSettings, start.test_tls);
  if (!http) return std::string(api::kApiClientSettings.name);
  auto api =
      std::make_unique<api::ApiClient>(std::move(start.device_id), std::move(*http), clock, start.paths.os_release);
  api->set_api_origins(start.store.data.api_origins);
  return Engine::create(EngineParts{
      .run_time = run_time,
      .clock = clock,
      .paths = std::move(start.paths),
      .api = std::move(api),
      .store = std::move(start.store),
      .vault_key = start.vault_key,
      .apps = start.apps,
      .test_tls = std::move(start.test_tls),
      .latency_probe = std::move(start.latency_probe),
      .helper_timeouts = start.helper_timeouts,
      .helper_user_id = start.helper_user_id,
      .host_resolver = std::move(start.host_resolver),
  });
}

void stop_http_clients(Engine& engine) {
  engine.api().http().stop();
  engine.probe_client().stop();
  engine.download_client().stop();
}

}  // namespace zorv::engine
