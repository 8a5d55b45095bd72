// Load and save of a large store: 1000 records, 1000 networks of statistics, 100 server lists.
// Targets: a load under 20 ms and a save under 20 ms.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "store/sample_store.hpp"
#include "store/store_file.hpp"

namespace {

namespace fs = std::filesystem;
using zorv::store::StoreState;

const zorv::store::StoreData& large_store() {
  static const zorv::store::StoreData data = zorv::store::sample::full_store(1000, 1000, 100);
  return data;
}

// A data directory of its own under the temp dir, removed when the run ends.
struct BenchDir {
  BenchDir() : path(fs::temp_directory_path() / ("zorv-store-bench-" + std::to_string(::getpid()))) {
    fs::create_directories(path);
  }
  ~BenchDir() { fs::remove_all(path); }
  fs::path path;
};

void BM_StoreSerialize(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = zorv::store::serialize_store_data(large_store());
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_StoreSerialize)->Unit(benchmark::kMillisecond);

void BM_StoreDeserialize(benchmark::State& state) {
  const std::string text = zorv::store::serialize_store_data(large_store());
  for (auto _ : state) {
    auto data = zorv::store::deserialize_store_data(text);
    if (!data) state.SkipWithError("the store did not read");
    benchmark::DoNotOptimize(data);
  }
}
BENCHMARK(BM_StoreDeserialize)->Unit(benchmark::kMillisecond);

// The start-up load: the file read and parsed into the store state.
void BM_StoreLoad(benchmark::State& state) {
  BenchDir dir;
  StoreState seed{large_store(), dir.path / "store.json"};
  if (!zorv::store::save_store(seed)) state.SkipWithError("seed save failed");
  for (auto _ : state) {
    StoreState loaded = zorv::store::load_store(dir.path);
    if (loaded.data.records.size() != 1000) state.SkipWithError("the store did not load");
    benchmark::DoNotOptimize(loaded);
  }
}
BENCHMARK(BM_StoreLoad)->Unit(benchmark::kMillisecond);

// save_store: text, temporary file, flush to disk, rename.
void BM_StoreSave(benchmark::State& state) {
  BenchDir dir;
  StoreState store{large_store(), dir.path / "store.json"};
  for (auto _ : state) {
    if (!zorv::store::save_store(store)) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_StoreSave)->Unit(benchmark::kMillisecond);

}  // namespace
