// A clock that only moves when the test says so.
#pragma once

#include <chrono>
#include <cstdint>

#include "clock.hpp"

namespace zorv::testing {

class FakeClock final : public Clock {
 public:
  explicit FakeClock(std::int64_t now_ms = 1'700'000'000'000) : now_ms_(now_ms) {}

  std::int64_t now_ms() const override { return now_ms_; }
  std::chrono::steady_clock::time_point monotonic_now() const override {
    return std::chrono::steady_clock::time_point{std::chrono::milliseconds{now_ms_}};
  }

  void set_ms(std::int64_t now_ms) { now_ms_ = now_ms; }
  void advance_ms(std::int64_t delta_ms) { now_ms_ += delta_ms; }

 private:
  std::int64_t now_ms_;
};

}  // namespace zorv::testing
