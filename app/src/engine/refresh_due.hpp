// Kept in engine/, not refresh/: the policy refresh here uses it as well as the refreshes of refresh/.
// When a background refresh asks the service again, from the time its stored copy was fetched.
#pragma once

#include <cstdint>
#include <optional>

namespace zorv::engine {

// Due when nothing was stored, when `freshness_ms` or more have passed, and when the stored time
// lies ahead of the clock: a clock set back would otherwise hold the refresh off until it caught
// up (hours or years). A difference too large for 64 bits is due as well.
constexpr bool is_refresh_due(std::optional<std::int64_t> stored_at_ms, std::int64_t now_ms,
                              std::int64_t freshness_ms) {
  if (!stored_at_ms) return true;
  std::int64_t age_ms = 0;
  if (__builtin_sub_overflow(now_ms, *stored_at_ms, &age_ms)) return true;
  return age_ms < 0 || age_ms >= freshness_ms;
}

}  // namespace zorv::engine
