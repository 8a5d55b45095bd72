// IEEE-754 totalOrder for doubles: every value, NaN and signed zero included, has one place,
// so sorts with these comparisons stay strict weak orders whatever the inputs hold.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>

namespace zorv::selection {

// A signed integer that orders like totalOrder: -NaN < -inf < ... < -0 < +0 < ... < +inf < +NaN.
constexpr std::int64_t total_order_key(double value) {
  auto bits = std::bit_cast<std::int64_t>(value);
  if (bits < 0) bits ^= std::numeric_limits<std::int64_t>::max();
  return bits;
}

// Negative, zero or positive like a three-way comparison.
constexpr int total_compare(double a, double b) {
  const std::int64_t ka = total_order_key(a);
  const std::int64_t kb = total_order_key(b);
  return ka < kb ? -1 : (ka > kb ? 1 : 0);
}

}  // namespace zorv::selection
