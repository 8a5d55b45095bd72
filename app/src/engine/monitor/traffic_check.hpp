// The monitor's traffic check and the no-traffic switch gate as pure steps over TrafficCheck; the
// monitor holds the traffic_check mutex around each step and runs the probes between them.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/connection_view.hpp"
#include "helper_protocol/records.hpp"

namespace zorv::engine {

inline constexpr std::int64_t kFirstCheckAfterConnectMs = 45'000;
inline constexpr std::int64_t kCheckGapMs = 25'000;
inline constexpr std::uint32_t kFailedRoundsForSwitch = 2;
inline constexpr std::int64_t kSwitchWindowMs = 900'000;
inline constexpr std::size_t kMaxSwitchesInWindow = 3;
inline constexpr std::int64_t kMinSwitchGapMs = 120'000;

// zorvBytes, else rx + tx (saturating) when both are known, else none.
std::optional<std::uint64_t> traffic_byte_total(const helper_protocol::HelperStatus& status);

enum class CheckStep {
  kNotDue,  // not armed, too soon after the connect or after the last check
  kMoved,   // the counter moved: the tunnel carries traffic
  kProbe,   // the counter stood still (or a first reading of 0): probe
};

// Records the reading when due. A first reading that is not 0 counts as moved.
CheckStep begin_traffic_check(TrafficCheck& check, std::int64_t now_ms, std::int64_t connected_at_ms,
                              std::uint64_t byte_total);

// Counts the probe round; true when enough rounds in a row failed to ask for a switch.
bool finish_traffic_check(TrafficCheck& check, bool round_passed);

// At most 3 switches within 900000 ms, at least 120000 ms apart, and only while armed. Entries
// that left the window are dropped whatever the answer; an admitted switch is recorded.
bool admit_switch(TrafficCheck& check, std::int64_t now_ms);

}  // namespace zorv::engine
