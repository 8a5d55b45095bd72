// An inline command through the dispatcher: the preview of one pasted link, which blocks the
// window while it runs. Target: under 50 µs.
#include <benchmark/benchmark.h>

#include <string>

#include "commands/testing/command_test_bed.hpp"

namespace {

using namespace zorv;

constexpr std::string_view kLinkArgs =
    R"({"text":"vless://0b7a1c2e-5f3d-4a6b-9c8d-7e6f5a4b3c2d@203.0.113.7:443?security=reality&sni=example.com)"
    R"(&pbk=7m3B0gq9pZ2xL4vY8sK1dF6hJ3nR5tW0uE9iO2aQ1cM&fp=chrome&type=tcp&flow=xtls-rprx-vision#Berlin",)"
    R"("fileName":null})";

void BM_ParseImportOneLink(benchmark::State& state) {
  commands::testing::CommandTestBed bed;
  bed.start();
  bool ok = false;
  std::size_t bytes = 0;
  for (auto _ : state) {
    bed.surface().dispatch("parse_import", kLinkArgs, [&](startup::CommandAnswer answer) {
      ok = answer.ok;
      bytes = answer.json.size();
    });
  }
  if (!ok) state.SkipWithError("parse_import rejected the link");
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ParseImportOneLink)->Unit(benchmark::kMicrosecond);

}  // namespace
