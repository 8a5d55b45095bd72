/*
 * Turns one failed connect into counters and block times in the caller's NetworkStats. The
 * configuration part runs on every call, the protocol part only when charged. The times stored
 * here are what is_held_back in eligibility.cpp compares with its own `now`.
 */
#include "select/connect_failure.hpp"

#include <algorithm>
#include <limits>
#include <string>

namespace zorv::selection {
namespace {

// Counters stop at their maximum: a wrapped consecutiveFailures would silently end a suppression.
void increment(std::uint32_t& counter) {
  if (counter < std::numeric_limits<std::uint32_t>::max()) ++counter;
}

std::int64_t add_ms(std::int64_t now, std::int64_t delta) {
  // Tested before adding, because signed overflow is undefined; the subtraction itself cannot
  // overflow while delta is zero or more, as both callers pass.
  if (now > std::numeric_limits<std::int64_t>::max() - delta) return std::numeric_limits<std::int64_t>::max();
  return now + delta;
}

}  // namespace

void record_connect_failure(NetworkStats& stats, std::string_view config_id, Protocol protocol,
                            std::optional<std::string_view> location_id, bool charge_protocol, std::int64_t now) {
  ConfigStats& config = stats.configs[std::string(config_id)];
  increment(config.failures);
  increment(config.consecutive_failures);
  config.last_failure_at = now;
  config.cooldown_until = add_ms(now, kConfigCooldownMs);

  if (location_id) increment(stats.locations[std::string(*location_id)].failures);

  if (stats.last_good_config_id && *stats.last_good_config_id == config_id) stats.last_good_config_id.reset();

  if (!charge_protocol) return;
  ProtocolStats& proto = stats.protocols[protocol];
  increment(proto.failures);
  increment(proto.consecutive_failures);
  // Nothing here resets the run, so once a suppression has ended, a single further charged failure
  // is enough for the next rung.
  if (proto.consecutive_failures < kSuppressAfterFailures) return;
  // A running suppression is neither extended nor counted again; one ending exactly now has ended.
  if (proto.suppressed_until && *proto.suppressed_until > now) return;
  // Clamping also repairs a larger stored level: 9 picks rung 2 (12 hours) and is written back as
  // 3.
  const std::uint64_t level = std::min<std::uint64_t>(proto.suppression_level, 2);
  proto.suppressed_until = add_ms(now, kSuppressionLadderMs[level]);
  proto.suppression_level = level + 1;
}

}  // namespace zorv::selection
