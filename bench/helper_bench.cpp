// The daemon's per-request work outside the outside programs: reading a full start request (200
// split applications) and building the counter script for a run's server addresses.
#include <benchmark/benchmark.h>

#include "counters/counter_table.hpp"
#include "helper_protocol/request_reader.hpp"
#include "helper_protocol/request_writer.hpp"
#include "mapper/ip_literal.hpp"

namespace {

std::string start_request_with_apps(std::size_t count) {
  zorv::helper_protocol::AppSplit split;
  for (std::size_t i = 0; i < count; ++i) {
    split.apps.push_back({"/opt/application-" + std::to_string(i) + (i % 3 == 0 ? "/" : "/bin/run"), i % 50 == 0});
  }
  const nlohmann::json envelope = nlohmann::json::parse(R"({"transport":"XRAY","config":{
      "protocol":"vless","server":{"host":"vpn.example.com","port":443},"uuid":"5f3c1d2e-0000-4000-8000-000000000000",
      "security":"reality","realityPublicKey":"jNXHt1yRo0vDuchQlIP6Z0ZvjT3KtzVI-T4E7RoLJS0","sni":"www.example.com",
      "shortId":"0123abcd","network":"tcp","flow":"xtls-rprx-vision","udpReady":true}})");
  zorv::WipedBuffer line;
  (void)zorv::helper_protocol::write_request_line(
      zorv::helper_protocol::HelperRequest::start_with(envelope, "session-1", split), line);
  return std::string(line.view());
}

void BM_ReadStartRequest200Apps(benchmark::State& state) {
  const std::string line = start_request_with_apps(200);
  for (auto _ : state) {
    auto request = zorv::helper_protocol::read_request(line);
    benchmark::DoNotOptimize(request);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_ReadStartRequest200Apps)->Unit(benchmark::kMicrosecond);

// The same line through nlohmann's own DOM parse, which sees neither depth nor repeated keys: the
// floor that the request reader's extra checks are measured against.
void BM_PlainDomParse200Apps(benchmark::State& state) {
  const std::string line = start_request_with_apps(200);
  for (auto _ : state) {
    auto value = nlohmann::json::parse(line);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_PlainDomParse200Apps)->Unit(benchmark::kMicrosecond);

void BM_BuildCounterScript(benchmark::State& state) {
  const std::vector<zorv::IpAddress> addresses = {*zorv::mapper::parse_ip_literal("203.0.113.7"),
                                                  *zorv::mapper::parse_ip_literal("2001:db8::1"),
                                                  *zorv::mapper::parse_ip_literal("203.0.113.8")};
  for (auto _ : state) {
    auto script = zorv::helper::build_counter_script(addresses);
    benchmark::DoNotOptimize(script);
  }
}
BENCHMARK(BM_BuildCounterScript)->Unit(benchmark::kMicrosecond);

}  // namespace
