/*
 * Decides when a tunnel's traffic is checked and when its failures may cause a switch. A byte
 * total goes into begin_traffic_check; only kProbe calls for a probe round, whose outcome goes to
 * finish_traffic_check, and only a true from there leads on to admit_switch. They share
 * failed_rounds, which movement, a passed round or an admitted switch clears.
 */
#include "engine/monitor/traffic_check.hpp"

#include <algorithm>
#include <limits>

namespace zorv::engine {
namespace {

// Differences of stored times never wrap: a corrupt time only makes a rule hold or fail.
std::int64_t elapsed_ms(std::int64_t now_ms, std::int64_t then_ms) {
  std::int64_t elapsed = 0;
  // On overflow the sign of then_ms tells the direction: now 1 minus the smallest int64 is too
  // large, so the result is the maximum.
  if (__builtin_sub_overflow(now_ms, then_ms, &elapsed)) {
    return then_ms < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  return elapsed;
}

}  // namespace

std::optional<std::uint64_t> traffic_byte_total(const helper_protocol::HelperStatus& status) {
  // A present 0 is a real reading and wins over rx and tx.
  if (status.zorv_bytes) return status.zorv_bytes;
  if (!status.rx_bytes || !status.tx_bytes) return std::nullopt;
  std::uint64_t total = 0;
  if (__builtin_add_overflow(*status.rx_bytes, *status.tx_bytes, &total)) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return total;
}

CheckStep begin_traffic_check(TrafficCheck& check, std::int64_t now_ms, std::int64_t connected_at_ms,
                              std::uint64_t byte_total) {
  if (!check.armed) return CheckStep::kNotDue;
  if (elapsed_ms(now_ms, connected_at_ms) < kFirstCheckAfterConnectMs) return CheckStep::kNotDue;
  if (elapsed_ms(now_ms, check.last_check_at) < kCheckGapMs) return CheckStep::kNotDue;
  // Both fields are written before any probe, so the next gap runs from the start of this check.
  const std::optional<std::uint64_t> previous = check.last_bytes;
  check.last_bytes = byte_total;
  check.last_check_at = now_ms;
  // Any difference counts, so a counter that fell, say from 10 to 4, has moved too.
  const bool moved = previous ? *previous != byte_total : byte_total != 0;
  if (moved) {
    check.failed_rounds = 0;
    return CheckStep::kMoved;
  }
  return CheckStep::kProbe;
}

bool finish_traffic_check(TrafficCheck& check, bool round_passed) {
  if (round_passed) {
    check.failed_rounds = 0;
  } else if (check.failed_rounds < std::numeric_limits<std::uint32_t>::max()) {
    ++check.failed_rounds;
  }
  return check.failed_rounds >= kFailedRoundsForSwitch;
}

bool admit_switch(TrafficCheck& check, std::int64_t now_ms) {
  // Pruning comes before the refusals below; an entry exactly 900000 ms old is dropped.
  std::erase_if(check.switch_times, [now_ms](std::int64_t t) { return elapsed_ms(now_ms, t) >= kSwitchWindowMs; });
  if (!check.armed) return false;
  if (check.last_switch_at && elapsed_ms(now_ms, *check.last_switch_at) < kMinSwitchGapMs) return false;
  if (check.switch_times.size() >= kMaxSwitchesInWindow) return false;
  check.switch_times.push_back(now_ms);
  check.last_switch_at = now_ms;
  check.failed_rounds = 0;
  return true;
}

}  // namespace zorv::engine
