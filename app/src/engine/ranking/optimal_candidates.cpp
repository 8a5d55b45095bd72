/*
 * Turns a snapshot of servers, statistics, site marks, hint and policy into one unsorted candidate
 * per entry. build_optimal_candidates first prepares what all entries share (the hint shares, the
 * policy index and the set of nodes whose Hysteria2 configurations go first), then fills each
 * candidate in steps: configuration order, statistics, site mark, policy, hint share. The steps
 * write to the same candidate and some build on earlier ones, so their order matters. The snapshot
 * is only read, and several look-ups borrow strings from it, so it must stay unchanged during the
 * build.
 */
#include "engine/ranking/optimal_candidates.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "engine/ranking/config_order.hpp"
#include "engine/ranking/policy_order_key.hpp"
#include "json/small_parsers.hpp"
#include "select/location_key.hpp"

namespace zorv::engine {
namespace {

using selection::SelectionCandidate;

constexpr std::string_view kCellular = "CELLULAR";

// now - then without overflow for times read from a file.
std::int64_t elapsed_ms(std::int64_t now, std::int64_t then) {
  std::int64_t out = 0;
  // Clamps to the end the true difference lies beyond: overflow with a negative then means a huge
  // positive age, otherwise a huge negative one.
  if (__builtin_sub_overflow(now, then, &out)) {
    return then < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  return out;
}

std::unordered_set<std::string_view> hysteria2_first_nodes(const OptimalSnapshot& s, std::int64_t now) {
  const Hysteria2FirstList& list = s.hysteria2_first;
  // The current network and the one the list was received on must both be cellular. An age of
  // exactly 300,000 ms is already too old.
  if (s.network_kind != kCellular || !list.received_at ||
      elapsed_ms(now, *list.received_at) >= kHysteria2FirstWindowMs || list.network != kCellular) {
    return {};
  }
  return {list.node_ids.begin(), list.node_ids.end()};
}

std::vector<std::string> order_configs(const RankingEntry& entry, const OptimalSnapshot& s,
                                       const std::unordered_set<std::string_view>& hysteria2_first,
                                       const Clock& clock) {
  // The best health among the entry's known configurations, or 0 when none is above it; the sort
  // below receives it through its context.
  double anchor = 0.0;
  for (const std::string& id : entry.config_ids) {
    if (const ConfigStats* cs = s.stats.find_config(id)) {
      const double h = config_health(*cs);
      if (h > anchor) anchor = h;  // NaN never compares greater
    }
  }

  std::vector<ConfigPosition> positions;
  positions.reserve(entry.config_ids.size());
  for (std::size_t i = 0; i < entry.config_ids.size(); ++i) positions.push_back({i, entry.config_ids[i]});
  const ConfigOrderContext ctx{s.stats, clock.now_ms(), anchor, s.stats.last_good_config_id};
  sort_configs_blocked_last(positions, ctx);

  std::vector<std::string> ordered;
  ordered.reserve(positions.size());
  for (ConfigPosition& p : positions) ordered.push_back(std::move(p.config_id));

  // Runs after the sort, and the partition is stable, so both groups keep their ranked order. With
  // h1 failing, the ranked x1, h2, h1 becomes h2, x1, h1.
  if (entry.node_id && hysteria2_first.contains(*entry.node_id)) {
    auto is_fresh_hysteria2 = [&s](const std::string& id) {
      const auto it = s.protocol_of_config.find(id);
      if (it == s.protocol_of_config.end() || it->second != Protocol::kHysteria2) return false;
      const ConfigStats* cs = s.stats.find_config(id);
      // A configuration without statistics counts as fresh; a single consecutive failure is enough
      // to lose the preference.
      return cs == nullptr || cs->consecutive_failures == 0;
    };
    std::stable_partition(ordered.begin(), ordered.end(), is_fresh_hysteria2);
  }
  return ordered;
}

void apply_statistics(SelectionCandidate& c, const NetworkStats& stats, const Clock& clock) {
  std::vector<const ConfigStats*> known;
  for (const std::string& id : c.config_ids) {
    if (const ConfigStats* cs = stats.find_config(id)) known.push_back(cs);
  }

  // Optional instead of 0, so that "no usable value" differs from a real low score. NaN is
  // skipped, because once stored it would never be beaten.
  std::optional<double> best;
  for (const ConfigStats* cs : known) {
    const double h = config_health(*cs);
    if (!std::isnan(h) && (!best || h > *best)) best = h;
  }
  c.health = best.value_or(kUnknownHealth);

  // none_of is true for an empty range, so without this guard a server that was never used would
  // be blocked.
  if (!known.empty()) {
    const std::int64_t now = clock.now_ms();
    // Usable means no consecutive failures and no running cooldown. Only configurations with
    // statistics vote: one failing and two untried ones still block the server.
    c.blocked = std::none_of(known.begin(), known.end(), [now](const ConfigStats* cs) {
      return cs->consecutive_failures == 0 && (!cs->cooldown_until || now >= *cs->cooldown_until);
    });
  }

  c.holds_last_good = stats.last_good_config_id && std::find(c.config_ids.begin(), c.config_ids.end(),
                                                             *stats.last_good_config_id) != c.config_ids.end();

  const std::int64_t now = clock.now_ms();
  // Only failures of configurations still cooling down count, but a success of any known
  // configuration can cancel them. A failure 10 s ago is dropped if another configuration
  // succeeded 1 s ago; at equal times the success wins too.
  std::optional<std::int64_t> latest_failure;
  std::int64_t latest_success = 0;
  for (const ConfigStats* cs : known) {
    if (cs->cooldown_until && *cs->cooldown_until > now && cs->last_failure_at) {
      latest_failure =
          std::max(latest_failure.value_or(std::numeric_limits<std::int64_t>::min()), *cs->last_failure_at);
    }
    if (cs->last_success_at) latest_success = std::max(latest_success, *cs->last_success_at);
  }
  if (latest_failure && latest_success < *latest_failure) c.recent_failure_at = latest_failure;
}

void apply_site_mark(SelectionCandidate& c, const OptimalSnapshot& s, const Clock& clock) {
  // The key joins the network profile and the full name, flag included, so a mark made on one
  // network has no effect on another.
  const auto it = s.site_marks.find(s.network_profile_id + "|" + c.name);
  if (it == s.site_marks.end()) return;
  const SiteMark& mark = it->second;
  c.recently_opened = mark.opened_at && elapsed_ms(clock.now_ms(), *mark.opened_at) < kRecentlyOpenedWindowMs;
  c.poor = mark.poor_at && elapsed_ms(clock.now_ms(), *mark.poor_at) < poor_window_ms(mark.poor_times);
  // Only ever raises the flag: a server already blocked by its statistics stays blocked without a
  // poor mark.
  if (c.poor) c.blocked = true;
}

// Dereferences the snapshot's policy, so it may be called only when there is one; the caller
// ensures this by testing the index built from it.
void apply_policy(SelectionCandidate& c, const RankingEntry& entry, const OptimalSnapshot& s,
                  const selection::PolicyNodeIndex& nodes, const Clock& clock) {
  const selection::PolicyNode* node = nodes.find(entry.node_id.value_or(""), entry.name);
  if (node == nullptr) return;
  const NodeWeighting w = weigh_policy_node(*node, *s.policy, clock.now_ms());
  c.busy = w.busy;
  // The order key uses the weight computed for this moment, while the two fields below keep the
  // node's own figures.
  c.order_key = policy_order_key(s.device_id, node->name, w.weight);
  c.baseline_weight = node->baseline_weight;
  c.weight = node->weight;
}

// The largest share per row node and per row node without its flag: a row matches a server by
// its node id or by its name, both without flags.
class HintShares {
 public:
  // The maps borrow their keys from the hint rows, so the hint must outlive this object.
  explicit HintShares(const selection::SelectionHint& hint) {
    for (const selection::HintRow& row : hint.nodes) {
      // A NaN stored first would stay for good, since no later share compares greater than it.
      if (std::isnan(row.ok_share)) continue;
      raise(by_node_, row.node, row.ok_share);
      raise(by_rest_, selection::split_flag_prefix(row.node).rest, row.ok_share);
    }
  }

  // Looks in both maps and keeps the larger share: 0.4 by node id and 0.7 by name give 0.7.
  std::optional<double> share_of(const RankingEntry& entry) const {
    std::optional<double> best;
    const std::string_view node_id = entry.node_id ? std::string_view(*entry.node_id) : std::string_view();
    for (const auto& [map, key] :
         {std::pair{&by_node_, node_id}, std::pair{&by_rest_, selection::split_flag_prefix(entry.name).rest}}) {
      const auto it = map->find(key);
      if (it != map->end() && (!best || it->second > *best)) best = it->second;
    }
    return best;
  }

 private:
  using ShareMap = std::unordered_map<std::string_view, double>;
  static void raise(ShareMap& map, std::string_view key, double share) {
    const auto [it, inserted] = map.try_emplace(key, share);
    if (!inserted && share > it->second) it->second = share;
  }

  ShareMap by_node_;
  ShareMap by_rest_;
};

}  // namespace

std::vector<RankingEntry> select_rankable_entries(std::span<const RankingEntry> entries,
                                                  std::optional<std::string_view> location_key) {
  std::vector<RankingEntry> out;
  for (const RankingEntry& e : entries) {
    if (location_key && e.location_key != *location_key) continue;
    if (e.rankable && e.available) out.push_back(e);
  }
  return out;
}

std::int64_t poor_window_ms(std::uint32_t poor_times) {
  // Signed: an unsigned poorTimes - 1 at 0 would wrap and pick the 48-hour window.
  const std::int64_t shift = std::min<std::int64_t>(std::max<std::int64_t>(std::int64_t{poor_times} - 1, 0), 3);
  // Three poor results give a shift of 2, so 6 h becomes 24 h; from the fourth on the shift stays
  // at 3.
  return kPoorWindowMs << shift;
}

std::vector<SelectionCandidate> build_optimal_candidates(const OptimalSnapshot& snapshot, const Clock& clock) {
  std::vector<SelectionCandidate> candidates;
  if (snapshot.entries.empty()) return candidates;

  // Declared before shares, which borrows from it. A hint that yields nothing leaves each ok_share
  // unset.
  std::optional<selection::SelectionHint> hint;
  if (snapshot.hint_text) {
    hint = selection::read_selection_hint(*snapshot.hint_text, snapshot.network_kind, clock.now_ms());
  }
  std::optional<HintShares> shares;
  if (hint) shares.emplace(*hint);
  std::optional<selection::PolicyNodeIndex> policy_nodes;
  if (snapshot.policy) policy_nodes.emplace(snapshot.policy->nodes);
  const auto hysteria2_first = hysteria2_first_nodes(snapshot, clock.now_ms());

  candidates.reserve(snapshot.entries.size());
  for (const RankingEntry& entry : snapshot.entries) {
    SelectionCandidate c;
    c.id = entry.id;
    c.name = entry.name;
    c.location_key = entry.location_key;
    c.node_id = entry.node_id;
    c.order_index = entry.order_index;
    // Must precede apply_statistics, which reads the configuration ids from the candidate and not
    // from the entry.
    c.config_ids = order_configs(entry, snapshot, hysteria2_first, clock);
    c.latency_state = selection::LatencyState::kUnknown;
    c.filled = true;

    apply_statistics(c, snapshot.stats, clock);
    c.paid_tier = entry.tier == "VIP" || entry.tier == "PREMIUM";
    // Must follow apply_statistics, which assigns blocked outright and would wipe out the block
    // set by a poor mark.
    apply_site_mark(c, snapshot, clock);
    if (policy_nodes) apply_policy(c, entry, snapshot, *policy_nodes, clock);
    c.tier = json::parse_tier_name(entry.tier ? std::optional<std::string_view>(*entry.tier) : std::nullopt);
    c.tier_checked = 1;
    if (shares) c.ok_share = shares->share_of(entry);
    candidates.push_back(std::move(c));
  }
  return candidates;
}

}  // namespace zorv::engine
