// Ranking the servers of one location: building 500 candidates from statistics, site marks, a
// full policy and hint, then scoring and sorting them. Target: under 1 ms for 500.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/ranking/optimal_candidates.hpp"
#include "select/candidate_order.hpp"

namespace {

using namespace zorv;

constexpr std::int64_t kNow = 1'700'000'000'000;

class StillClock final : public Clock {
 public:
  std::int64_t now_ms() const override { return kNow; }
  std::chrono::steady_clock::time_point monotonic_now() const override { return {}; }
};

engine::OptimalSnapshot make_snapshot(int servers) {
  engine::OptimalSnapshot s;
  s.device_id = std::string(64, 'f');
  s.network_profile_id = "net";
  s.network_kind = "WIFI";
  selection::SelectionPolicy policy;
  policy.expires_at = kNow + 600'000.0;
  nlohmann::json rows = nlohmann::json::array();
  for (int i = 0; i < servers; ++i) {
    engine::RankingEntry e;
    e.id = "srv-" + std::to_string(i);
    e.name = "🇩🇪 Germany " + std::to_string(i);
    e.location_key = "location-v1:country:DE";
    e.node_id = "node-" + std::to_string(i);
    e.order_index = static_cast<std::uint64_t>(i);
    e.rankable = e.available = true;
    for (int k = 0; k < 3; ++k) {
      const std::string id = e.id + "-cfg-" + std::to_string(k);
      e.config_ids.push_back(id);
      s.protocol_of_config[id] = k == 0 ? Protocol::kHysteria2 : Protocol::kXray;
      if ((i + k) % 4 == 0) continue;
      ConfigStats& cs = s.stats.configs[id];
      cs.successes = static_cast<std::uint32_t>(i % 17);
      cs.failures = static_cast<std::uint32_t>(k);
      cs.consecutive_failures = (i % 9 == 0) ? 1 : 0;
      cs.ewma_connect_ms = 300.0 + i;
      cs.last_success_at = kNow - 100'000;
      if (i % 5 == 0) {
        cs.last_failure_at = kNow - 1'000;
        cs.cooldown_until = kNow + 59'000;
      }
    }
    if (i % 3 == 0) s.site_marks["net|" + e.name] = SiteMark{kNow - 1'000, std::nullopt, 0};
    if (i < 200) {
      selection::PolicyNode node;
      node.name = *e.node_id;
      node.titles = {e.name};
      node.baseline_weight = 1.0 + i % 3;
      node.weight = 0.5;
      node.measured_at = kNow - 1'000.0;
      policy.nodes.push_back(node);
      rows.push_back({{"node", *e.node_id}, {"transport", "XRAY"}, {"devices", 10}, {"okShare", (i % 10) / 10.0}});
    }
    s.entries.push_back(std::move(e));
  }
  s.policy = policy;
  s.hint_text =
      nlohmann::json{
          {"schemaVersion", 1}, {"generatedAt", kNow}, {"expiresAt", kNow + 1}, {"network", "WIFI"}, {"nodes", rows}}
          .dump();
  return s;
}

void BM_RankOptimalCandidates(benchmark::State& state) {
  const auto snapshot = make_snapshot(static_cast<int>(state.range(0)));
  const StillClock clock;
  for (auto _ : state) {
    auto candidates = engine::build_optimal_candidates(snapshot, clock);
    std::vector<const selection::SelectionCandidate*> refs;
    refs.reserve(candidates.size());
    for (const auto& c : candidates) refs.push_back(&c);
    selection::sort_by_rank(refs, selection::best_score(refs));
    benchmark::DoNotOptimize(refs.data());
  }
}
BENCHMARK(BM_RankOptimalCandidates)->Arg(20)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_SortRankedCandidates(benchmark::State& state) {
  const auto snapshot = make_snapshot(static_cast<int>(state.range(0)));
  const StillClock clock;
  const auto candidates = engine::build_optimal_candidates(snapshot, clock);
  for (auto _ : state) {
    std::vector<const selection::SelectionCandidate*> refs;
    refs.reserve(candidates.size());
    for (const auto& c : candidates) refs.push_back(&c);
    selection::sort_by_rank(refs, selection::best_score(refs));
    benchmark::DoNotOptimize(refs.data());
  }
}
BENCHMARK(BM_SortRankedCandidates)->Arg(500)->Unit(benchmark::kMicrosecond);

// The share of the ranking spent reading a full 200-row hint.
void BM_ReadSelectionHint(benchmark::State& state) {
  const auto snapshot = make_snapshot(200);
  for (auto _ : state) {
    auto hint = selection::read_selection_hint(*snapshot.hint_text, "WIFI", kNow);
    benchmark::DoNotOptimize(hint);
  }
}
BENCHMARK(BM_ReadSelectionHint)->Unit(benchmark::kMicrosecond);

}  // namespace
