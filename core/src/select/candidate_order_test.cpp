#include "select/candidate_order.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace zorv::selection {
namespace {

SelectionCandidate make(std::string name, double health, LatencyState state = LatencyState::kUnknown,
                        std::uint32_t ms = 0) {
  SelectionCandidate c;
  c.id = name;
  c.name = std::move(name);
  c.health = health;
  c.latency_state = state;
  c.latency_ms = ms;
  return c;
}

std::vector<std::string> names_of(std::span<const SelectionCandidate* const> list) {
  std::vector<std::string> out;
  for (const auto* c : list) out.push_back(c->name);
  return out;
}

TEST(ScoreCandidateTest, LatencyTermByState) {
  struct Case {
    const char* name;
    LatencyState state;
    std::uint32_t ms;
    double want;
  };
  const Case cases[] = {
      {"unknown", LatencyState::kUnknown, 0, 20.0},
      {"unknown ignores ms", LatencyState::kUnknown, 5000, 20.0},
      {"measured 300 ms equals unknown", LatencyState::kMeasured, 300, 20.0},
      {"measured 1 ms", LatencyState::kMeasured, 1, 40.0 / (1.0 + 1.0 / 300.0)},
      {"measured 0 ms counts as 1", LatencyState::kMeasured, 0, 40.0 / (1.0 + 1.0 / 300.0)},
      {"failed", LatencyState::kFailed, 12, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(score_candidate(make("x", 0.0, c.state, c.ms)), c.want);
  }
  EXPECT_NEAR(score_candidate(make("x", 0.0, LatencyState::kMeasured, 1)), 39.87, 0.005);
  EXPECT_DOUBLE_EQ(score_candidate(make("x", 50.0)), 50.0);
}

TEST(RankBeforeTest, CriteriaInOrder) {
  // Scores: health 0 + unknown = 20; health 0 + failed = 0.
  struct Case {
    const char* name;
    SelectionCandidate a, b;
    double best;
    bool a_first, b_first;
  };
  auto with = [](SelectionCandidate c, auto change) {
    change(c);
    return c;
  };
  const SelectionCandidate in20 = make("in20", 0.0);                         // score 20
  const SelectionCandidate out0 = make("out0", 0.0, LatencyState::kFailed);  // score 0
  const Case cases[] = {
      {"busy loses to any non-busy", with(in20, [](auto& c) { c.busy = true; }), out0, 20.0, false, true},
      {"recently opened first", out0, with(out0, [](auto& c) { c.recently_opened = true; }), 20.0, false, true},
      {"holds last good first", with(out0, [](auto& c) { c.holds_last_good = true; }), out0, 20.0, true, false},
      {"window edge best-10 is inside", in20, out0, 30.0, true, false},
      {"below window: higher score first", in20, out0, 100.0, true, false},
      {"inside window: score not compared", in20, with(out0, [](auto& c) { c.order_index = 0; }), 10.0, false, false},
      {"baseline weight ascending", with(in20, [](auto& c) { c.baseline_weight = 2.0; }),
       with(out0, [](auto& c) { c.baseline_weight = 0.5; }), 10.0, false, true},
      {"absent baseline weight last", with(in20, [](auto& c) { c.baseline_weight = 2.0; }), out0, 10.0, true, false},
      {"order key descending", with(in20, [](auto& c) { c.order_key = 0.2; }),
       with(out0, [](auto& c) { c.order_key = 0.9; }), 10.0, false, true},
      {"absent order key last", out0, with(in20, [](auto& c) { c.order_key = 0.01; }), 10.0, false, true},
      {"order index ascending", with(in20, [](auto& c) { c.order_index = 7; }),
       with(out0, [](auto& c) { c.order_index = 3; }), 10.0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rank_before(c.best, c.a, c.b), c.a_first);
    EXPECT_EQ(rank_before(c.best, c.b, c.a), c.b_first);
  }
}

TEST(RankBeforeTest, WindowOrdersByWeightsNeverByScoreAndBusyGoesLast) {
  std::vector<SelectionCandidate> list = {
      make("busy-best", 100.0, LatencyState::kMeasured, 1),  // best score, but busy
      make("in-high", 90.0),                                 // 74
      make("in-low", 80.0),                                  // 68: inside [66, ...)
      make("in-heavy", 85.0),                                // 71
      make("below", 10.0),                                   // 26
      make("below-higher", 20.0),                            // 32
  };
  list[0].busy = true;
  list[1].baseline_weight = 1.0;
  list[1].order_key = 0.3;
  list[2].baseline_weight = 1.0;
  list[2].order_key = 0.8;  // same weight: higher key first despite the lower score
  list[3].baseline_weight = 3.0;
  for (std::size_t i = 0; i < list.size(); ++i) list[i].order_index = i;
  std::vector<const SelectionCandidate*> refs;
  for (const auto& c : list) refs.push_back(&c);
  sort_by_rank(refs, 76.0);  // window [66, ...)
  EXPECT_EQ(names_of(refs),
            (std::vector<std::string>{"in-low", "in-high", "in-heavy", "below-higher", "below", "busy-best"}));
}

TEST(RankBeforeTest, SmallAndGeneralSortsAgree) {
  std::mt19937 rng(7);
  std::vector<SelectionCandidate> list;
  for (int i = 0; i < 40; ++i) {
    SelectionCandidate c = make("c" + std::to_string(i), static_cast<double>(rng() % 100),
                                static_cast<LatencyState>(rng() % 3), rng() % 900);
    c.busy = rng() % 5 == 0;
    c.recently_opened = rng() % 7 == 0;
    if (rng() % 2) c.baseline_weight = static_cast<double>(rng() % 3);
    if (rng() % 2) c.order_key = static_cast<double>(rng() % 4) / 4.0;
    if (i % 3 == 0) c.baseline_weight = std::numeric_limits<double>::quiet_NaN();
    c.order_index = rng() % 10;
    list.push_back(c);
  }
  std::vector<const SelectionCandidate*> a, b;
  for (const auto& c : list) a.push_back(&c);
  b = a;
  const double best = best_score(a);
  sort_ranked_candidates(a, best);
  sort_candidates_small(b, best);
  EXPECT_EQ(names_of(a), names_of(b));
}

TEST(QualityBucketTest, Table) {
  struct Case {
    const char* name;
    std::optional<double> share;
    int want;
  };
  const Case cases[] = {
      {"half rounds up", 0.05, 1}, {"below half", 0.04, 0},     {"above one", 1.7, 10},
      {"negative", -3.0, 0},       {"absent", std::nullopt, 5}, {"nan", std::numeric_limits<double>::quiet_NaN(), 0},
      {"0.42", 0.42, 4},           {"0.91", 0.91, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SelectionCandidate candidate;
    candidate.ok_share = c.share;
    EXPECT_EQ(quality_bucket(candidate), c.want);
  }
}

TEST(QualityBucketTest, HigherFirstEqualKeepOrder) {
  std::vector<SelectionCandidate> list = {make("a", 0), make("b", 0), make("c", 0), make("d", 0)};
  list[0].ok_share = 0.42;
  list[1].ok_share = 0.91;
  // c: absent (5); d: 0.5 (5)
  list[3].ok_share = 0.5;
  sort_by_bucket(list);
  std::vector<std::string> got;
  for (const auto& c : list) got.push_back(c.name);
  EXPECT_EQ(got, (std::vector<std::string>{"b", "c", "d", "a"}));
}

TEST(CandidatePairsTest, KeyThenOrderIndexThenInput) {
  std::vector<SelectionCandidate> list = {make("a", 0), make("b", 0), make("c", 0), make("d", 0)};
  list[0].order_index = 5;
  list[1].order_index = 2;
  list[2].order_index = 2;
  list[3].order_index = 1;
  std::vector<CandidatePair> pairs = {{&list[0], 100}, {&list[1], 100}, {&list[2], 100}, {&list[3], 200}};
  std::vector<CandidatePair> general = pairs;
  sort_pairs_by_key(pairs);
  sort_candidate_pairs(general);
  for (const auto* p : {&pairs, &general}) {
    std::vector<std::string> got;
    for (const auto& pair : *p) got.push_back(pair.candidate->name);
    EXPECT_EQ(got, (std::vector<std::string>{"b", "c", "a", "d"}));
  }
}

TEST(CollectCandidatesTest, CopiesSortedByOrderIndex) {
  EXPECT_TRUE(collect_candidates({}).empty());
  std::vector<SelectionCandidate> list = {make("a", 0), make("b", 0), make("c", 0)};
  list[0].order_index = 3;
  list[1].order_index = 1;
  list[2].order_index = 3;
  std::vector<const SelectionCandidate*> refs = {&list[0], &list[1], &list[2]};
  const auto copies = collect_candidates(refs);
  ASSERT_EQ(copies.size(), 3u);
  EXPECT_EQ(copies[0].name, "b");
  EXPECT_EQ(copies[1].name, "a");
  EXPECT_EQ(copies[2].name, "c");
}

TEST(CursorTest, NextUnlistedCandidateSkipsNamesAndOtherKeys) {
  std::vector<SelectionCandidate> list = {make("a", 0), make("b", 0), make("c", 0)};
  list[0].location_key = "k1";
  list[1].location_key = "k2";
  list[2].location_key = "k1";
  CandidateCursor all{list};
  std::vector<std::string> got;
  while (auto c = next_unlisted_candidate(all, {}, std::nullopt)) got.push_back(c->name);
  EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "c"}));

  CandidateCursor keyed{list};
  got.clear();
  while (auto c = next_unlisted_candidate(keyed, {"c"}, "k1")) got.push_back(c->name);
  EXPECT_EQ(got, (std::vector<std::string>{"a"}));
}

TEST(CursorTest, NextUnlistedNameBuildsTheTryListAndStaysExhausted) {
  std::vector<SelectionCandidate> list = {make("A", 0), make("B", 0), make("C", 0)};
  list[0].config_ids = {"a1", "a2"};
  list[1].config_ids = {"b1"};
  list[2].config_ids = {"c1", "c2"};
  const std::unordered_set<std::string> excluded = {"a1", "c2"};
  std::vector<std::string> tries;
  for (std::size_t round = 0; round < 2; ++round) {
    NameCursor cursor{list};
    while (auto id = next_unlisted_name(cursor, excluded, round)) tries.push_back(*id);
    EXPECT_TRUE(cursor.exhausted);
    EXPECT_EQ(next_unlisted_name(cursor, {}, 0), std::nullopt);
  }
  EXPECT_EQ(tries, (std::vector<std::string>{"b1", "c1", "a2"}));
}

}  // namespace
}  // namespace zorv::selection
