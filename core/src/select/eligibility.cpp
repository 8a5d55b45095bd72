/*
 * Decides which views a connect may try, in two independent passes. is_eligible tests a view
 * against the filter's limits, and is_held_back tests it against the cool-down and suppression
 * times in the network's statistics. The next_ functions walk a cursor and return the first view
 * that passes, and the collect_ functions repeat them until nullptr and copy the results. Nothing
 * here changes the statistics or the views.
 */
#include "select/eligibility.hpp"

#include <algorithm>

namespace zorv::selection {
namespace {

bool contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

bool is_eligible(const RecordView& view, const EligibilityFilter& filter) {
  if (!view.usable) return false;
  if (view.status != RecordStatus::kActive) return false;
  if (view.selection_policy == RecordSelectionPolicy::kDisabled) return false;
  if (view.expires_at && *view.expires_at <= filter.now) return false;
  // Both sides are optionals, so a view without a location differs from any set limit and fails.
  if (filter.location_id && view.location_id != filter.location_id) return false;
  if (filter.location_ids && !(view.location_id && contains(*filter.location_ids, *view.location_id))) return false;
  // A named configuration is decided here, after the status, expiry and location tests but before
  // origin, MANUAL_ONLY and exclusion, which therefore cannot reject it.
  if (filter.config_id) return view.config_id == *filter.config_id;
  if (view.origin != RecordOrigin::kZorvManaged) return false;
  const bool limited = filter.location_id.has_value() || filter.location_ids.has_value();
  if (view.selection_policy == RecordSelectionPolicy::kManualOnly && !limited) return false;
  return !contains(filter.excluded, view.config_id);
}

bool is_held_back(const RecordView& view, const NetworkStats& stats, std::int64_t now) {
  if (const auto it = stats.configs.find(view.config_id); it != stats.configs.end()) {
    // The comparison is strict, so a cool-down until 60000 blocks at 59999 and no longer at 60000.
    if (it->second.cooldown_until && *it->second.cooldown_until > now) return true;
  }
  if (const auto it = stats.protocols.find(view.protocol); it != stats.protocols.end()) {
    if (it->second.suppressed_until && *it->second.suppressed_until > now) return true;
  }
  return false;
}

}  // namespace

const RecordView* next_eligible_record(RecordCursor& cursor, const EligibilityFilter& filter) {
  while (cursor.next < cursor.items.size()) {
    // The cursor moves on before the test, so the next call resumes behind a returned view. The
    // pointer refers to the caller's list and is valid only as long as that list is.
    const RecordView& view = cursor.items[cursor.next++];
    if (is_eligible(view, filter)) return &view;
  }
  return nullptr;
}

const RecordView* next_unsuppressed_config(RecordCursor& cursor, bool pass_all, const NetworkStats& stats,
                                           std::int64_t now) {
  while (cursor.next < cursor.items.size()) {
    const RecordView& view = cursor.items[cursor.next++];
    if (pass_all || !is_held_back(view, stats, now)) return &view;
  }
  return nullptr;
}

std::vector<RecordView> collect_eligible(std::span<const RecordView> views, const EligibilityFilter& filter) {
  std::vector<RecordView> out;
  RecordCursor cursor{views};
  while (const RecordView* view = next_eligible_record(cursor, filter)) out.push_back(*view);
  return out;
}

std::vector<RecordView> collect_unsuppressed(std::span<const RecordView> eligible, bool pass_all,
                                             const NetworkStats& stats, std::int64_t now) {
  std::vector<RecordView> out;
  RecordCursor cursor{eligible};
  while (const RecordView* view = next_unsuppressed_config(cursor, pass_all, stats, now)) out.push_back(*view);
  return out;
}

}  // namespace zorv::selection
