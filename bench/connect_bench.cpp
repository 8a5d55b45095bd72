// From a user's connect to the start request the daemon receives, over a store of 1,000
// catalogue records: the selection, the choice (opening only the payloads it needs), the attempt. The fake daemon
// refuses the start as busy, so the walk ends at its reply (no probes, no store write).
// Target: under 5 ms of CPU time beyond the daemon's replies.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <utility>

#include "engine/connect/connect_selection.hpp"
#include "engine/connect/location_pass.hpp"
#include "engine/engine.hpp"
#include "engine/network_link.hpp"
#include "engine/testing/engine_test_bed.hpp"
#include "mapper/map_envelope.hpp"
#include "store/sealed_payload.hpp"

namespace {

using namespace zorv;

constexpr int kRecords = 1000;

nlohmann::json payload(int i) {
  return {{"transport", "XRAY"},
          {"config",
           {{"server", {{"host", "203.0.113." + std::to_string(i % 250)}, {"port", 443}, {"realityPublicKey", "pk"}}},
            {"user", {{"uuid", "u-" + std::to_string(i)}}}}}};
}

store::StoreData catalogue_store(const store::VaultKey& key) {
  store::StoreData data;
  for (int i = 0; i < kRecords; ++i) {
    ConfigRecord r;
    r.config_id = "zorv-v1:XRAY:" + std::to_string(i);
    r.origin = RecordOrigin::kZorvManaged;
    r.protocol = i % 3 ? Protocol::kXray : Protocol::kHysteria2;
    r.transport = "XRAY";
    r.location_id = std::to_string(1000 + i / 5);
    r.country_code = "DE";
    r.display_name = "City " + std::to_string(i / 5);
    r.payload_format = std::string(store::kCatalogPayloadFormat);
    r.selection_policy = RecordSelectionPolicy::kAuto;
    r.server_priority = i % 7;
    r.encrypted_payload = *store::seal_config_payload(key, r.config_id, false, r.payload_format, payload(i));
    data.records.push_back(std::move(r));
  }
  return data;
}

void write_link(const sys::SystemPaths& paths) {
  std::filesystem::create_directories(paths.proc_net_route.parent_path());
  std::ofstream{paths.proc_net_route} << "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\n"
                                         "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\n";
  std::filesystem::create_directories(paths.sys_class_net / "eth0");
  std::ofstream{paths.sys_class_net / "eth0" / "operstate"} << "up\n";
}

void BM_ConnectToStartRequest(benchmark::State& state) {
  engine::testing::EngineTestBed bed;
  bed.refuse("api.zorv.test");
  write_link(bed.paths());
  bed.helper().refuse_starts(std::pair{helper_protocol::HelperErrorCode::kTunnelBusy, "busy"});
  auto engine = bed.make_engine();
  engine->with_store([&](store::StoreState& s) { s.data = catalogue_store(engine->vault_key()); });
  for (auto _ : state) {
    bed.run(engine::connect_selection(*engine, engine::ConnectTrigger::kUserTap, false));
  }
  state.counters["starts"] = static_cast<double>(bed.helper().request_lines().size()) / 3;
}
BENCHMARK(BM_ConnectToStartRequest)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

// One pass of the walk alone: the network detected, every record viewed, then the choice, which
// opens and maps only the payloads it needs.
void BM_LocationPass(benchmark::State& state) {
  engine::testing::EngineTestBed bed;
  write_link(bed.paths());
  auto engine = bed.make_engine();
  const store::StoreData data = catalogue_store(engine->vault_key());
  for (auto _ : state) {
    engine::NetworkProfile profile;
    if (auto detected = engine::detect_network_profile(engine->paths(), engine->vault_key())) profile = *detected;
    const engine::LocationPass pass = engine::build_location_pass(data, std::move(profile), {}, 1);
    benchmark::DoNotOptimize(engine::pick_pass_candidate(pass, data, engine->vault_key(), {}, 1));
  }
}
BENCHMARK(BM_LocationPass)->Unit(benchmark::kMillisecond);

// The two halves of a pass's usable test, apart.
void BM_OpenPayloads(benchmark::State& state) {
  store::VaultKey key;
  key.bytes.fill(7);
  const store::StoreData data = catalogue_store(key);
  for (auto _ : state) {
    for (const ConfigRecord& r : data.records) benchmark::DoNotOptimize(store::open_config_payload(key, r));
  }
}
BENCHMARK(BM_OpenPayloads)->Unit(benchmark::kMillisecond);

void BM_MapPayloads(benchmark::State& state) {
  std::vector<nlohmann::json> payloads;
  for (int i = 0; i < kRecords; ++i) payloads.push_back(payload(i));
  for (auto _ : state) {
    for (const nlohmann::json& p : payloads) benchmark::DoNotOptimize(mapper::try_map_envelope(p));
  }
}
BENCHMARK(BM_MapPayloads)->Unit(benchmark::kMillisecond);

}  // namespace
