// The clock seam: wall time in Unix milliseconds and a monotonic clock for waits and time-outs.
#pragma once

#include <chrono>
#include <cstdint>

namespace zorv {

struct Clock {
  virtual ~Clock() = default;
  // Unix milliseconds; 0 when the wall clock reads before 1970.
  virtual std::int64_t now_ms() const = 0;
  virtual std::chrono::steady_clock::time_point monotonic_now() const = 0;
};

class SystemClock final : public Clock {
 public:
  std::int64_t now_ms() const override;
  std::chrono::steady_clock::time_point monotonic_now() const override;
};

// The current Unix time in milliseconds from the system clock (0 before 1970).
std::int64_t current_time_ms();

}  // namespace zorv
