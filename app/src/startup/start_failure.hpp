// How start-up ends when a step it cannot do without fails: one line naming the step on standard
// error and status 101, the status of every failed start but the key store's.
#pragma once

#include <ostream>
#include <string_view>

namespace zorv::startup {

inline constexpr int kStartFailureStatus = 101;

// Writes "Zorv VPN failed to start: <step>\n" and returns kStartFailureStatus.
inline int report_start_failure(std::ostream& err, std::string_view step) {
  err << "Zorv VPN failed to start: " << step << '\n';
  return kStartFailureStatus;
}

}  // namespace zorv::startup
