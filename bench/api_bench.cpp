// api_request round trips to a local HTTPS test server: the first request to an origin (TCP
// connect and TLS handshake) against later ones, which reuse the client's open connection.
// Target: a reused request costs less than 0.3x the first.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

#include "testing/api_test_bed.hpp"
#include "zorv/deployment.hpp"

namespace {

using namespace zorv;

api::ApiRequest status_request() {
  api::ApiRequest request;
  request.path = "/client/status";
  return request;
}

struct Bench {
  Bench() : service(bed.service(std::string(deployment::kApiHostPrimary))) {
    service.on("GET", "/client/status", testing::FakeReply::with(200, R"({"ok":true})"));
  }
  void round_trip(api::ApiClient& api) {
    auto reply = bed.run(api.api_request(status_request()));
    if (!reply || reply->status != 200) throw std::runtime_error("no reply");
  }
  testing::ApiTestBed bed;
  testing::FakeService& service;
};

// A fresh client each time: connect, TLS handshake, request.
void BM_ApiRequestFirst(benchmark::State& state) {
  Bench bench;
  for (auto _ : state) {
    state.PauseTiming();
    auto api = bench.bed.make_api_client();
    state.ResumeTiming();
    bench.round_trip(*api);
    state.PauseTiming();
    api.reset();
    state.ResumeTiming();
  }
  state.counters["handshakes"] = static_cast<double>(bench.service.handshake_count());
}
BENCHMARK(BM_ApiRequestFirst)->Unit(benchmark::kMicrosecond);

// One client: every request after the first goes over the open connection.
void BM_ApiRequestReused(benchmark::State& state) {
  Bench bench;
  auto api = bench.bed.make_api_client();
  bench.round_trip(*api);
  for (auto _ : state) bench.round_trip(*api);
  state.counters["handshakes"] = static_cast<double>(bench.service.handshake_count());
}
BENCHMARK(BM_ApiRequestReused)->Unit(benchmark::kMicrosecond);

}  // namespace
