// The candidate filters of a location connect: which stored configurations may be tried at all,
// and which of those are not cooling down or suppressed right now.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "import/protocol.hpp"
#include "select/records.hpp"
#include "select/stats.hpp"

namespace zorv::selection {

// The engine's compact view of one stored configuration, built afresh for each pass.
struct RecordView {
  std::optional<std::int64_t> expires_at;
  std::string config_id;
  std::optional<std::string> location_id;
  // Read by the engine's own ordering only; the filters ignore it.
  std::int64_t server_priority = 0;
  RecordOrigin origin = RecordOrigin::kZorvManaged;
  // No invalid reason, not auth-rejected, payload opens and maps: decided by the engine.
  bool usable = false;
  RecordSelectionPolicy selection_policy = RecordSelectionPolicy::kAuto;
  RecordStatus status = RecordStatus::kActive;
  Protocol protocol = Protocol::kXray;
};

struct EligibilityFilter {
  std::vector<std::string> excluded;  // configIds left out of this connect
  std::int64_t now = 0;
  // One location the connect is limited to (byte equality).
  std::optional<std::string> location_id;
  // Locations the connect is limited to; a present, empty list lets nothing pass.
  std::optional<std::vector<std::string>> location_ids;
  // When given, exactly this configuration passes the later tests, whatever its origin.
  std::optional<std::string> config_id;
  // Carried for the caller; the filter does not read it.
  bool retry = false;
};

// The names under which the location connect knows these two.
using ConfigCandidate = RecordView;
using CandidateFilter = EligibilityFilter;

// A cursor over a list of views; each call advances past every entry it examines.
struct RecordCursor {
  std::span<const RecordView> items;
  std::size_t next = 0;
};

// The next view that is usable, ACTIVE, not DISABLED, unexpired, inside the location limits,
// maker-managed (MANUAL_ONLY only with a location limit) and not excluded; nullptr at the end.
const RecordView* next_eligible_record(RecordCursor& cursor, const EligibilityFilter& filter);

// The next view whose configuration is not cooling down and whose protocol is not suppressed at
// `now` (a time equal to now no longer blocks); with `pass_all` every view passes. Missing
// statistics never block.
const RecordView* next_unsuppressed_config(RecordCursor& cursor, bool pass_all, const NetworkStats& stats,
                                           std::int64_t now);

// Every view the matching filter passes, in list order.
std::vector<RecordView> collect_eligible(std::span<const RecordView> views, const EligibilityFilter& filter);
std::vector<RecordView> collect_unsuppressed(std::span<const RecordView> eligible, bool pass_all,
                                             const NetworkStats& stats, std::int64_t now);

}  // namespace zorv::selection
