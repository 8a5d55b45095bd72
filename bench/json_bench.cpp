// Baseline costs of the shared JSON helpers that every payload goes through.
#include <benchmark/benchmark.h>

#include "json/json_text.hpp"
#include "json/readers.hpp"

namespace {

const nlohmann::json kPayload = nlohmann::json::parse(R"({"transport":"XRAY","config":{
  "protocol":"vless","network":"ws","security":"tls",
  "server":{"host":"edge.example.com","port":443,"sni":"edge.example.com","alpn":["h2","http/1.1"]},
  "user":{"uuid":"b831381d-6324-4d53-ad4f-8cda48b30811"},
  "websocket":{"type":"ws","path":"/ws","headers":{"Host":"edge.example.com"}}}})");

void BM_ToJsonText(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(zorv::json::to_json_text(kPayload));
}
BENCHMARK(BM_ToJsonText);

void BM_PathReads(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(zorv::json::get_json_str(kPayload, {"config", "server", "host"}));
    benchmark::DoNotOptimize(zorv::json::get_json_int(kPayload, {"config", "server", "port"}));
    benchmark::DoNotOptimize(zorv::json::get_json_str_list(kPayload, {"config", "server", "alpn"}));
  }
}
BENCHMARK(BM_PathReads);

}  // namespace
