// The user's own configurations: the preview of a WireGuard file, saving it into stores of 0, 100
// and 1000 records (import, fingerprint, duplicate scan, mapping check, seal and the whole-store
// save), and storing a fetched list of 200 entries (every entry sealed, then the save).
#include <benchmark/benchmark.h>

#include <string>

#include "commands/import_command_flow.hpp"
#include "engine/configs/import_test_fixtures.hpp"
#include "engine/configs/imported_config_save.hpp"
#include "engine/configs/server_list_changes.hpp"
#include "engine/testing/engine_test_bed.hpp"
#include "import/import_config.hpp"
#include "store/sample_store.hpp"

namespace {

using namespace zorv;

using engine::testing::kWireguardText;
using engine::testing::trojan_link;

void BM_ParseImportReply(benchmark::State& state) {
  for (auto _ : state) {
    auto reply = commands::parse_import_reply(kWireguardText, "home.conf");
    benchmark::DoNotOptimize(reply);
  }
}
BENCHMARK(BM_ParseImportReply)->Unit(benchmark::kMicrosecond);

void BM_SaveImport(benchmark::State& state) {
  engine::testing::EngineTestBed bed;
  auto engine = bed.make_engine(store::sample::full_store(static_cast<std::size_t>(state.range(0)), 0, 0));
  engine::ImportSaveRequest request;
  request.text = kWireguardText;
  request.file_name = "home.conf";
  request.name = "Home";
  for (auto _ : state) {
    auto saved = engine::save_imported_config(*engine, request);
    if (!saved) state.SkipWithError(std::string(engine::refusal_text(saved.error())).c_str());
    state.PauseTiming();
    engine->with_store([](store::StoreState& s) { s.data.records.pop_back(); });
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SaveImport)->Arg(0)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_StoreFetchedList200(benchmark::State& state) {
  engine::testing::EngineTestBed bed;
  auto engine = bed.make_engine(store::sample::full_store(static_cast<std::size_t>(state.range(0)), 0, 0));
  store::ParsedServerList list;
  for (int n = 0; n < 200; ++n) {
    list.entries.push_back(*importer::import_config(trojan_link(n)));
  }
  for (auto _ : state) {
    auto stored = engine::store_fetched_server_list(*engine, "https://lists.example/sub", list);
    if (!stored) state.SkipWithError("the list was not stored");
  }
}
BENCHMARK(BM_StoreFetchedList200)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
