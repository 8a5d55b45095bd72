// The state snapshot that the page polls every 2 s, from a full store of 1,000 records and 200
// locations: the policy read, the photo folder read, the store-derived views kept from the last
// call while nothing they came from has changed (BM_BuildLocationList is what a change costs),
// every other part copied. Target: under 1 ms of CPU time.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "commands/testing/command_test_bed.hpp"
#include "engine/engine.hpp"
#include "engine/selection_policy_refresh.hpp"
#include "engine/snapshot/state_snapshot.hpp"
#include "engine/testing/engine_test_bed.hpp"
#include "pictures/background_files.hpp"

namespace {

using namespace zorv;

constexpr std::int64_t kNow = 1'700'000'000'000;
constexpr int kCatalogueLocations = 150;
constexpr int kRecordsPerLocation = 4;
constexpr int kListNodes = 50;
constexpr int kRecordsPerListNode = 6;
constexpr int kOwnRecords = 1000 - kCatalogueLocations * kRecordsPerLocation - kListNodes * kRecordsPerListNode;

ConfigRecord make_record(std::string id, std::string name, Protocol protocol) {
  ConfigRecord r;
  r.config_id = std::move(id);
  r.display_name = std::move(name);
  r.protocol = protocol;
  r.encrypted_payload = std::string(600, 'A');
  r.endpoint_label = "203.0.113." + std::to_string(r.config_id.size()) + ":443 +2";
  return r;
}

nlohmann::json policy_with_nodes(int nodes) {
  nlohmann::json list = nlohmann::json::array();
  for (int i = 0; i < nodes; ++i) {
    list.push_back({{"name", "node-" + std::to_string(i)},
                    {"titles", nlohmann::json::array({"🇩🇪 City " + std::to_string(i)})},
                    {"eligible", true},
                    {"baselineWeight", 1.0},
                    {"weight", 0.5}});
  }
  return {{"schemaVersion", 1}, {"generatedAt", kNow - 1000}, {"expiresAt", kNow + 600'000}, {"nodes", list}};
}

store::StoreData full_store(const std::filesystem::path& backgrounds_dir) {
  store::StoreData data;
  std::filesystem::create_directories(backgrounds_dir);
  for (int loc = 0; loc < kCatalogueLocations; ++loc) {
    const std::string id = std::to_string(1000 + loc);
    for (int k = 0; k < kRecordsPerLocation; ++k) {
      ConfigRecord r = make_record("zorv-v1:XRAY:" + id + ":" + std::to_string(k), "City " + std::to_string(loc),
                                   k % 2 ? Protocol::kXray : Protocol::kHysteria2);
      r.origin = RecordOrigin::kZorvManaged;
      r.location_id = r.node_id = id;
      r.country_code = loc % 3 ? std::optional<std::string>("DE") : std::nullopt;
      r.node_name = "node-" + std::to_string(loc);
      data.records.push_back(std::move(r));
    }
    data.routes[id] = store::RouteInfo{"VIP", 40 + loc, "203.0.113.9", "node-" + std::to_string(loc)};
    store::Background b;
    b.name = "node-" + std::to_string(loc);
    b.day = "https://cdn.zorv.test/city-" + std::to_string(loc) + "-day.webp";
    b.night = "https://cdn.zorv.test/city-" + std::to_string(loc) + "-night.webp";
    if (loc % 2 == 0) std::ofstream{backgrounds_dir / ("city-" + std::to_string(loc) + "-day.webp")} << "x";
    data.backgrounds.push_back(std::move(b));
  }
  for (int list = 0; list < 2; ++list) {
    store::ServerList l;
    l.id = "list:service" + std::to_string(list);
    l.zorv = true;
    l.expires_at = kNow + 1'000'000 + list;
    for (int node = 0; node < kListNodes; ++node) l.node_tiers["Node-" + std::to_string(node)] = "PREMIUM";
    data.server_lists.push_back(std::move(l));
  }
  for (int node = 0; node < kListNodes; ++node) {
    for (int k = 0; k < kRecordsPerListNode; ++k) {
      ConfigRecord r = make_record("list:service" + std::to_string(node % 2) + ":" + std::to_string(node * 10 + k),
                                   "Node-" + std::to_string(node) + " · variant " + std::to_string(k),
                                   k % 3 ? Protocol::kXray : Protocol::kTuic);
      r.origin = RecordOrigin::kUserImported;
      r.server_list_id = "list:service" + std::to_string(node % 2);
      data.records.push_back(std::move(r));
    }
  }
  store::ServerList own;
  own.id = "list:own";
  data.server_lists.push_back(own);
  for (int i = 0; i < kOwnRecords; ++i) {
    ConfigRecord r = make_record("list:own:" + std::to_string(i), "Mine " + std::to_string(i), Protocol::kTrojan);
    r.server_list_id = "list:own";
    data.records.push_back(std::move(r));
  }
  data.selection_policy = policy_with_nodes(200);
  data.selection_policy_at = kNow;
  data.selection = store::Selection::location("location-v1:country:DE");
  for (int i = 0; i < 60; ++i) data.traffic_usage.days.push_back({"2023-09-" + std::to_string(10 + i % 20), 1000u});
  for (int i = 0; i < 200; ++i) {
    data.support.messages.push_back({i, i % 2 ? "SUPPORT" : "USER", "TEXT", std::string(200, 'm'), std::nullopt,
                                     "2023-11-14T00:00:00Z", std::nullopt});
  }
  for (int i = 0; i < 20; ++i) {
    data.app_split.apps.push_back({"app" + std::to_string(i), "App", "/usr/bin/app" + std::to_string(i), false, false});
  }
  return data;
}

void BM_BuildStateSnapshot(benchmark::State& state) {
  engine::testing::EngineTestBed bed;
  bed.clock().set_ms(kNow);
  auto engine = bed.make_engine(full_store(*bed.paths().cache_home / "zorv-vpn" / "backgrounds"));
  std::size_t locations = 0;
  for (auto _ : state) {
    engine::StateSnapshot snapshot = engine::build_state_snapshot(*engine);
    locations = snapshot.locations.size();
    benchmark::DoNotOptimize(snapshot);
  }
  state.counters["locations"] = static_cast<double>(locations);
}
BENCHMARK(BM_BuildStateSnapshot)->Unit(benchmark::kMicrosecond);

void BM_SerializeStateSnapshot(benchmark::State& state) {
  engine::testing::EngineTestBed bed;
  bed.clock().set_ms(kNow);
  auto engine = bed.make_engine(full_store(*bed.paths().cache_home / "zorv-vpn" / "backgrounds"));
  const engine::StateSnapshot snapshot = engine::build_state_snapshot(*engine);
  for (auto _ : state) benchmark::DoNotOptimize(engine::serialize_state_snapshot(snapshot));
}
BENCHMARK(BM_SerializeStateSnapshot)->Unit(benchmark::kMicrosecond);

// What the page's 2 s poll costs: get_state through the dispatcher (snapshot, the cached
// recommendation, the JSON text). Target: under 1 ms of CPU time.
void BM_GetStateThroughDispatcher(benchmark::State& state) {
  commands::testing::CommandTestBed bed;
  bed.engine_bed().clock().set_ms(kNow);
  bed.start(full_store(*bed.engine_bed().paths().cache_home / "zorv-vpn" / "backgrounds"));
  std::size_t bytes = 0;
  for (auto _ : state) {
    bed.surface().dispatch("get_state", "{}", [&bytes](startup::CommandAnswer answer) { bytes = answer.json.size(); });
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_GetStateThroughDispatcher)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

void BM_LoadSelectionPolicy200(benchmark::State& state) {
  engine::testing::EngineTestBed bed;
  bed.clock().set_ms(kNow);
  auto engine = bed.make_engine(full_store(*bed.paths().cache_home / "zorv-vpn" / "backgrounds"));
  for (auto _ : state) benchmark::DoNotOptimize(engine::load_selection_policy(*engine));
}
BENCHMARK(BM_LoadSelectionPolicy200)->Unit(benchmark::kMicrosecond);

void BM_BuildLocationList(benchmark::State& state) {
  engine::testing::EngineTestBed bed;
  bed.clock().set_ms(kNow);
  auto engine = bed.make_engine(full_store(*bed.paths().cache_home / "zorv-vpn" / "backgrounds"));
  const auto policy = engine::load_selection_policy(*engine);
  // The snapshot's build: the photo folder read once, before the store lock.
  engine::LocationContext context = engine->location_context();
  context.photos = pictures::CachedBackgrounds(engine->backgrounds_dir());
  for (auto _ : state) {
    engine->with_store([&](const store::StoreState& s) {
      benchmark::DoNotOptimize(engine::build_location_list(s.data, policy, context));
    });
  }
}
BENCHMARK(BM_BuildLocationList)->Unit(benchmark::kMicrosecond);

}  // namespace
