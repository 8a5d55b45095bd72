// Decimal numbers and digits read from text: the one reader behind every format's number. The
// formats we read differ on exactly a few points (a "+" in front, leading zeros, how many digits,
// the largest value), so each caller states its rule where it reads, and the rules stay visible
// and distinct instead of living in a dozen hand-written loops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zorv {

inline constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
// One or more ASCII digits and nothing else.
bool is_ascii_digits(std::string_view text);

struct DecimalRule {
  bool plus_sign = false;          // one leading "+" is taken (never "-", never two)
  bool leading_zeros = true;       // "007"; when false a number may start with 0 only as "0" itself
  std::size_t max_digits = 0;      // digits after the sign; 0: any count
  std::uint64_t max = UINT64_MAX;  // larger values, and anything that overflows, are refused
  std::size_t min_digits = 1;      // fewer digits after the sign are refused (an HTTP status code has three)
};

// The whole text is one number under `rule`; absent otherwise (empty, spaces, other bytes).
std::optional<std::uint64_t> parse_decimal(std::string_view text, const DecimalRule& rule);

// One optional "+" or "-", then digits (leading zeros allowed), within 64 signed bits.
std::optional<std::int64_t> parse_signed_decimal(std::string_view text);

}  // namespace zorv
