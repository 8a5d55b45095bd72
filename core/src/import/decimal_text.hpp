// Decimal numbers as the configuration files write them: digits only, an optional single "+"
// in front (and "-" for the signed form). No spaces, no other signs, no overflow.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "decimal.hpp"

namespace zorv::importer {

// An unsigned number of at most `max` (the width's limit or a tighter one).
inline std::optional<std::uint64_t> parse_unsigned_decimal(std::string_view text, std::uint64_t max) {
  return parse_decimal(text, {.plus_sign = true, .leading_zeros = true, .max_digits = 0, .max = max});
}

inline constexpr std::uint64_t kMaxU16 = 0xFFFF;
inline constexpr std::uint64_t kMaxU32 = 0xFFFFFFFF;
inline constexpr std::uint64_t kMaxU64 = UINT64_MAX;

// A signed 64-bit number with an optional "+" or "-".
using zorv::parse_signed_decimal;

}  // namespace zorv::importer
