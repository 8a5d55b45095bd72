// The pass's choice opens payloads lazily; it must pick what opening every payload first would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "engine/connect/location_choice.hpp"
#include "engine/connect/location_pass.hpp"
#include "store/sealed_payload.hpp"

namespace zorv::engine {
namespace {

using selection::ConfigCandidate;

// The choice as it was made over a list already opened and mapped: kept here as the reference.
bool reference_ranks_above(const ConfigCandidate& a, double a_score, const ConfigCandidate& b, double b_score,
                           const std::optional<std::string>& last_good) {
  // A NaN score makes both comparisons false and would fall through to the tie rules, so
  // reference_choice has to keep such scores out before ranking.
  if (a_score > b_score) return true;
  if (a_score < b_score) return false;
  // With no last good configuration both flags are false and the rule drops out.
  const bool a_last_good = last_good && a.config_id == *last_good;
  const bool b_last_good = last_good && b.config_id == *last_good;
  if (a_last_good != b_last_good) return a_last_good;
  if (a.server_priority != b.server_priority) return a.server_priority > b.server_priority;
  // The order of the Protocol enumerators is part of the rule: reordering them changes which
  // candidate wins a tie.
  if (a.protocol != b.protocol) return a.protocol < b.protocol;
  return a.config_id < b.config_id;
}

const ConfigCandidate& reference_choice(const std::vector<ConfigCandidate>& candidates, const NetworkStats& stats) {
  // Three loops are needed because each depends on the finished result of the one before: the best
  // score fixes the window, the window fixes the smallest class, and only then can the members of
  // that class be ranked.
  std::vector<double> scores;
  // lowest() is the most negative double; min() would be the smallest positive one and a poor
  // start for a maximum.
  double best = std::numeric_limits<double>::lowest();
  for (const ConfigCandidate& c : candidates) {
    scores.push_back(score_location_candidate(c, stats));
    // NaN is not greater than anything, so it cannot become the best score and spoil the window
    // for the others.
    if (scores.back() > best) best = scores.back();
  }
  int smallest_class = std::numeric_limits<int>::max();
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (scores[i] >= best - kLocationScoreWindow) {
      smallest_class = std::min(smallest_class, protocol_class(candidates[i].protocol));
    }
  }
  std::optional<std::size_t> chosen;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const bool in_window = scores[i] >= best - kLocationScoreWindow;
    if (!in_window || protocol_class(candidates[i].protocol) != smallest_class) continue;
    // A later candidate replaces the chosen one only when it ranks strictly above it, so the
    // earlier of two full equals stays.
    if (!chosen || reference_ranks_above(candidates[i], scores[i], candidates[*chosen], scores[*chosen],
                                         stats.last_good_config_id)) {
      chosen = i;
    }
  }
  // Nothing is chosen when every score is NaN, since NaN fails the window test. The first
  // candidate is the answer then, which the row with NaN scores everywhere relies on.
  return chosen ? candidates[*chosen] : candidates.front();
}

// Every payload opened first (`usable` already final), then both filters, the retry override and the choice.
std::optional<std::string> reference_pick(const std::vector<ConfigCandidate>& candidates,
                                          const selection::CandidateFilter& filter, const NetworkStats& stats) {
  // The two filters stay separate because the retry override needs the list between them: eligible
  // candidates before suppression is applied.
  const std::vector<ConfigCandidate> eligible = selection::collect_eligible(candidates, filter);
  std::vector<ConfigCandidate> list = selection::collect_unsuppressed(eligible, false, stats, filter.now);
  // The override needs all of this at once: nothing left unsuppressed, a retry, a selected
  // location and at least one eligible candidate. It lifts suppression only; what collect_eligible
  // dropped stays out.
  if (list.empty() && filter.retry && filter.location_ids && !eligible.empty()) list = eligible;
  if (list.empty()) return std::nullopt;
  return reference_choice(list, stats).config_id;
}

// Each candidate gets a location of its own, so statistics for one location move one score and
// leave the others alone.
ConfigCandidate candidate(std::string id, Protocol protocol = Protocol::kXray, std::int64_t priority = 0) {
  ConfigCandidate c;
  c.config_id = id;
  c.location_id = "loc-" + id;
  c.protocol = protocol;
  c.server_priority = priority;
  c.usable = true;
  return c;
}

// Location statistics that move one candidate's score: (125 + 100 (s + 3) / (s + f + 4)) / 3.
NetworkStats location_stats(std::initializer_list<std::tuple<std::string, std::uint32_t, std::uint32_t>> rows) {
  NetworkStats stats;
  // A row is id, successes, failures. For x with 1 and 1 the location part is 100*4/6 = 66.7 and
  // the score (125 + 66.7) / 3 = 63.9. A row of zeros is not the same as no row: it gives 75 and a
  // score of 66.7, where a missing entry leaves 62.5.
  for (const auto& [id, s, f] : rows) stats.locations["loc-" + id] = LocationStats{.successes = s, .failures = f};
  return stats;
}

// Each case is solved twice, once by the reference with the payload results known beforehand and
// once by pick_location_candidate through a callback. Equal answers show that opening lazily does
// not change the choice, and the recorded calls show what it cost.
TEST(LocationPick, OpensOnlyWhatTheChoiceNeedsAndChoosesAsIfAllWereOpened) {
  constexpr std::int64_t kNow = 1'000;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::string_view name;
    std::vector<ConfigCandidate> candidates;
    std::set<std::string> unopenable;
    NetworkStats stats;
    std::string_view want;  // empty: nothing to attempt
    // An upper bound on the calls to the payload check, not an exact count.
    std::size_t most_opened;
    std::optional<std::vector<std::string>> location_ids = std::nullopt;
    bool retry = false;
  };
  // At kNow a cooldown ending at kNow + 1 is still running, so a and b are suppressed, while a
  // candidate c has no entry and is not.
  const NetworkStats cooling{
      .configs = {{"a", ConfigStats{.cooldown_until = kNow + 1}}, {"b", ConfigStats{.cooldown_until = kNow + 1}}}};
  // In the second row all scores and classes are equal. b and c share priority 5 and XRAY comes
  // before TROJAN, so b is asked first; when it fails, c follows with 5 against a's 1, which makes
  // two calls. The row with u allows three: t opens, but u keeps x out of the window, so u has to
  // be ruled out, and x must then open to win.
  std::vector<Case> cases = {
      {"every payload opens: only the chosen one is opened",
       {candidate("a", Protocol::kXray, 1), candidate("b", Protocol::kXray, 5), candidate("c", Protocol::kTrojan, 5)},
       {},
       {},
       "b",
       1},
      {"the best does not open: the next under the tie rules",
       {candidate("a", Protocol::kXray, 1), candidate("b", Protocol::kXray, 5), candidate("c", Protocol::kTrojan, 5)},
       {"b"},
       {},
       "c",
       2},
      {"nothing opens", {candidate("a"), candidate("b")}, {"a", "b"}, {}, "", 2},
      // u (70.2) would hold the window at 65.2 and leave t (TUIC, 66.7) the smallest class; without
      // it the window reaches down to x (63.9), whose class wins.
      {"an unopenable best score no longer sets the window",
       {candidate("u", Protocol::kWireguard), candidate("t", Protocol::kTuic), candidate("x", Protocol::kXray)},
       {"u"},
       location_stats({{"u", 3, 0}, {"t", 0, 0}, {"x", 1, 1}}),
       "x",
       3},
      {"an unopenable member of the best class gives way to the next class",
       {candidate("w", Protocol::kWireguard, 9), candidate("t", Protocol::kTuic), candidate("x", Protocol::kXray)},
       {"x"},
       {},
       "t",
       2},
      {"the unopenable last good one gives way to priority",
       {candidate("a", Protocol::kXray, 1), candidate("b", Protocol::kXray, 5), candidate("c", Protocol::kXray, 3)},
       {"a"},
       NetworkStats{.last_good_config_id = "a"},
       "b",
       2},
      {"NaN scores everywhere: the first that opens",
       {candidate("a"), candidate("b")},
       {"a"},
       NetworkStats{
           .configs = {{"a", ConfigStats{.ewma_connect_ms = nan}}, {"b", ConfigStats{.ewma_connect_ms = nan}}}},
       "b",
       2},
      {"a NaN score stays out of the window",
       {candidate("a", Protocol::kXray, 9), candidate("b")},
       {},
       NetworkStats{.configs = {{"a", ConfigStats{.ewma_connect_ms = nan}}}},
       "b",
       1},
      {"cooling down without retry: nothing",
       {candidate("a"), candidate("b")},
       {},
       cooling,
       "",
       0,
       std::vector<std::string>{"loc-a", "loc-b"}},
      {"cooling down with retry of the location: the first that opens",
       {candidate("a", Protocol::kXray, 5), candidate("b")},
       {"a"},
       cooling,
       "b",
       2,
       std::vector<std::string>{"loc-a", "loc-b"},
       true},
      {"retry without a location: nothing", {candidate("a"), candidate("b")}, {}, cooling, "", 0, std::nullopt, true},
      {"the unsuppressed one does not open, retry takes a cooling one",
       {candidate("a"), candidate("b"), candidate("c", Protocol::kXray, 9)},
       {"c"},
       cooling,
       "a",
       2,
       std::vector<std::string>{"loc-a", "loc-b", "loc-c"},
       true},
  };
  {
    // Built apart because these candidates need fields the helper does not set. The four that must
    // be filtered out have priority 9 against 0 for e, so a filter that let one through would
    // change the answer or cost a second call. An expiry equal to kNow already counts as expired.
    Case mixed{"filtered out before any opening", {}, {}, {}, "e", 1};
    mixed.candidates = {candidate("imported", Protocol::kXray, 9), candidate("expired", Protocol::kXray, 9),
                        candidate("invalid", Protocol::kXray, 9), candidate("excluded", Protocol::kXray, 9),
                        candidate("e")};
    mixed.candidates[0].origin = RecordOrigin::kUserImported;
    mixed.candidates[1].expires_at = kNow;
    mixed.candidates[2].usable = false;
    cases.push_back(std::move(mixed));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    selection::CandidateFilter filter;
    filter.now = kNow;
    // Set for every case but matching only the candidate of that id in the mixed row.
    filter.excluded = {"excluded"};
    filter.location_ids = c.location_ids;
    filter.retry = c.retry;
    // The payload result is folded into usable on a copy. c.candidates keeps its own flags, so the
    // lazy side can learn of an unopenable payload only by asking.
    std::vector<ConfigCandidate> opened = c.candidates;
    for (ConfigCandidate& o : opened) o.usable = o.usable && !c.unopenable.contains(o.config_id);
    const std::optional<std::string> reference = reference_pick(opened, filter, c.stats);

    std::vector<std::size_t> asked;
    // The index refers to the full list passed in, not to the filtered one, so it can be looked up
    // in c.candidates directly.
    const ConfigCandidate* picked = pick_location_candidate(c.candidates, filter, c.stats, [&](std::size_t i) {
      asked.push_back(i);
      return !c.unopenable.contains(c.candidates[i].config_id);
    });
    EXPECT_EQ(picked ? std::optional(picked->config_id) : std::nullopt, reference);
    // The reference is held to the handwritten answer as well; otherwise both sides could be wrong
    // in the same way and still agree.
    EXPECT_EQ(reference.value_or(""), c.want);
    EXPECT_LE(asked.size(), c.most_opened);
    std::vector<std::size_t> distinct = asked;
    // std::unique removes only neighbouring duplicates, so the indexes are sorted first. It
    // returns end() exactly when no index was asked twice.
    std::sort(distinct.begin(), distinct.end());
    EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end()) << "a payload is opened once a pass";
  }
}

// Real records sealed under a key: payloads that do not open or do not map, among those that do.
TEST(LocationPick, StoredRecordsChooseAsWhenEveryPayloadWasOpened) {
  constexpr std::int64_t kNow = 1'000;
  store::VaultKey key;
  // The value does not matter, as long as the same key seals and opens.
  key.bytes.fill(7);
  const nlohmann::json maps = {
      {"transport", "XRAY"},
      {"config",
       {{"server", {{"host", "203.0.113.7"}, {"port", 443}, {"realityPublicKey", "pk"}}}, {"user", {{"uuid", "u"}}}}}};
  // Seals and opens like the other payload but has an empty config, so it fails at the mapping
  // step. That keeps the two kinds of failure in payload_opens_and_maps apart.
  const nlohmann::json does_not_map = {{"transport", "XRAY"}, {"config", nlohmann::json::object()}};
  enum class Payload { kMaps, kDoesNotMap, kDoesNotOpen };
  struct Row {
    std::string id;
    Protocol protocol;
    std::string location;
    std::int64_t priority;
    Payload payload;
  };
  // The transport is XRAY whatever the row's protocol, because the choice and the substitute go by
  // the protocol field. The node name follows from the location, so listing node-1 covers every
  // record in location 1.
  const auto record = [&](const Row& row) {
    ConfigRecord r;
    r.config_id = row.id;
    r.origin = RecordOrigin::kZorvManaged;
    r.protocol = row.protocol;
    r.transport = "XRAY";
    r.location_id = row.location;
    r.node_name = "node-" + row.location;
    r.server_priority = row.priority;
    // Matches the revision in the tried list of the third case; with a different one
    // still_excluded would let a back in.
    r.revision = 1;
    r.payload_format = std::string(store::kCatalogPayloadFormat);
    r.selection_policy = RecordSelectionPolicy::kAuto;
    // Sealing reads r.config_id and r.payload_format, so both have to be set before this point.
    r.encrypted_payload = row.payload == Payload::kDoesNotOpen
                              ? std::string("not sealed")
                              : *store::seal_config_payload(key, r.config_id, false, r.payload_format,
                                                            row.payload == Payload::kMaps ? maps : does_not_map);
    return r;
  };
  struct Case {
    std::string_view name;
    std::vector<Row> rows;
    std::vector<TriedConfig> tried;
    std::string_view want;     // before the hysteria2-first substitute; empty: nothing
    std::string_view attempt;  // on a hysteria2-first mobile network, node-1 listed
  };
  // No statistics are stored, so scores are equal and priority decides among the XRAY rows. In the
  // fourth case x wins with 9 against 0, then h replaces it without its payload being opened. In
  // the last, x drops out and y wins with 5 against h's 0; its node-2 is not listed, so y stays.
  const Case cases[] = {
      {"the best two do not open or map",
       {{"a", Protocol::kXray, "1", 9, Payload::kDoesNotOpen},
        {"b", Protocol::kXray, "1", 8, Payload::kDoesNotMap},
        {"c", Protocol::kXray, "2", 1, Payload::kMaps}},
       {},
       "c",
       "c"},
      {"none maps",
       {{"a", Protocol::kXray, "1", 9, Payload::kDoesNotMap}, {"b", Protocol::kTrojan, "1", 0, Payload::kDoesNotOpen}},
       {},
       "",
       ""},
      {"tried ones stay out",
       {{"a", Protocol::kXray, "1", 9, Payload::kMaps}, {"b", Protocol::kXray, "1", 1, Payload::kMaps}},
       {{"a", 1}},
       "b",
       "b"},
      {"the chosen XRAY of a listed node gives way to its location's HYSTERIA2, even one that does not map",
       {{"x", Protocol::kXray, "1", 9, Payload::kMaps}, {"h", Protocol::kHysteria2, "1", 0, Payload::kDoesNotMap}},
       {},
       "x",
       "h"},
      {"an unmappable XRAY of a listed node is not chosen, so nothing is substituted",
       {{"x", Protocol::kXray, "1", 9, Payload::kDoesNotMap},
        {"h", Protocol::kHysteria2, "1", 0, Payload::kMaps},
        {"y", Protocol::kXray, "2", 5, Payload::kMaps}},
       {},
       "y",
       "y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store::StoreData data;
    for (const Row& row : c.rows) data.records.push_back(record(row));
    LocationPass pass = build_location_pass(data, NetworkProfile{}, c.tried, kNow);
    // The store built here holds no hysteria2-first list and the profile is a default one, so both
    // fields are set on the finished pass. Neither affects the candidates.
    pass.profile.network_type = store::NetworkType::kCellular;
    pass.hysteria2_first = {"node-1"};

    // The empty filter is enough because pick_pass_candidate fills in the exclusions and the time;
    // the reference below needs them set by hand.
    const std::optional<ConfigCandidate> picked = pick_pass_candidate(pass, data, key, {}, kNow);
    std::vector<ConfigCandidate> opened;
    for (const ConfigRecord& r : data.records) {
      ConfigCandidate view = candidate_view(r);
      // The eager counterpart of the pass: every usable record is opened here, whether or not the
      // choice would have needed it.
      view.usable = is_usable_by_record(r, data, kNow) && payload_opens_and_maps(r, key);
      opened.push_back(std::move(view));
    }
    selection::CandidateFilter filter;
    filter.excluded = pass.excluded;
    filter.now = kNow;
    const std::optional<std::string> reference = reference_pick(opened, filter, pass.stats);

    EXPECT_EQ(picked ? std::optional(picked->config_id) : std::nullopt, reference);
    EXPECT_EQ(reference.value_or(""), c.want);
    // Without a substitute the picked configuration itself is attempted.
    const std::string attempt =
        picked ? hysteria2_substitute(data, pass, picked->config_id).value_or(picked->config_id) : "";
    EXPECT_EQ(attempt, c.attempt);
  }
}

}  // namespace
}  // namespace zorv::engine
