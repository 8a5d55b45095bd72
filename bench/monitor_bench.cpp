// The monitor at rest: one tick with nothing due over a store of 1,000 records (target under
// 0.2 ms of CPU time), and how often an idle program wakes (target: at most once a second).
#include <benchmark/benchmark.h>

#include <string>

#include "engine/engine.hpp"
#include "engine/monitor/loop.hpp"
#include "engine/testing/engine_test_bed.hpp"
#include "zorv/deployment.hpp"

namespace {

using namespace zorv;

store::StoreData thousand_records() {
  store::StoreData data;
  for (int i = 0; i < 1000; ++i) {
    ConfigRecord r;
    r.config_id = "cfg-" + std::to_string(i);
    r.display_name = "🇩🇪 Berlin " + std::to_string(i);
    r.encrypted_payload = std::string(600, 'A');
    data.records.push_back(std::move(r));
  }
  data.catalog_synced_at = 1'700'000'000'000;
  return data;
}

// Tick 3 runs no duty: the daemon's status and the view, nothing else.
void BM_MonitorTickNothingDue(benchmark::State& state) {
  engine::testing::EngineTestBed bed;
  auto engine = bed.make_engine(thousand_records());
  for (auto _ : state) bed.run(engine::monitor_tick(*engine, 3));
}
BENCHMARK(BM_MonitorTickNothingDue)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

// Timer wake-ups of the monitor loop over 60 s of virtual time in 100 ms steps, nothing connected.
// The loop is stopped with the run time once the minute is over.
void BM_IdleWakeUpsPerMinute(benchmark::State& state) {
  std::size_t wake_ups = 0;
  for (auto _ : state) {
    engine::testing::EngineTestBed bed;
    // Tick 2's refreshes ask the service: a closed port answers for it here.
    bed.refuse(std::string(deployment::kApiHostPrimary));
    bed.refuse(std::string(deployment::kApiHostSecondary));
    auto engine = bed.make_engine(thousand_records());
    bed.run_time().spawn(engine::run_monitor_loop(engine));
    for (std::int64_t ms = 0; ms < 60'000; ms += 100) {
      (void)bed.clock().wait_for_sleepers(1);
      bed.clock().advance_ms(100);
    }
    (void)bed.clock().wait_for_sleepers(1);
    // Each wake-up is one round, and each round asks the daemon once.
    wake_ups = bed.helper().request_lines().size();
    bed.run_time().stop();
  }
  state.counters["wake_ups_per_60s"] = static_cast<double>(wake_ups);
}
BENCHMARK(BM_IdleWakeUpsPerMinute)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
