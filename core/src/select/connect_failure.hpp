// Charging a failed connect to the statistics of the network it happened on.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "import/protocol.hpp"
#include "select/stats.hpp"

namespace zorv::selection {

inline constexpr std::int64_t kConfigCooldownMs = 60'000;
// Indexed by min(suppressionLevel, 2): 30 minutes, 2 hours, 12 hours.
inline constexpr std::array<std::int64_t, 3> kSuppressionLadderMs = {1'800'000, 7'200'000, 43'200'000};
// Charged failures in a row from which a protocol is suppressed.
inline constexpr std::uint32_t kSuppressAfterFailures = 3;

// Counts the failure against the configuration (one-minute cool-down), its location when it has
// one, and, when `charge_protocol`, its protocol, which is suppressed on the third charged failure
// in a row while no suppression runs. Clears the network's last good configuration when it is
// this one. The caller holds the store lock.
void record_connect_failure(NetworkStats& stats, std::string_view config_id, Protocol protocol,
                            std::optional<std::string_view> location_id, bool charge_protocol, std::int64_t now);

}  // namespace zorv::selection
