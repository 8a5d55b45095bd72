// Small text checks shared by the store, the engine and the ranking.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "decimal.hpp"

namespace zorv::json {

// 1 to 10 ASCII digits, no leading "0" unless the text is exactly "0".
bool is_canonical_decimal_id(std::string_view text);

// An optional "+" or "-" and ASCII digits, within i64; a lone sign, any other byte or an overflow
// gives absent. Nothing is trimmed.
using zorv::parse_signed_decimal;

enum class NodeTier { kVip, kPremium };

// "VIP" or "PREMIUM" in any ASCII case; not trimmed, so " VIP" is absent.
std::optional<NodeTier> parse_tier_name(std::optional<std::string_view> text);

}  // namespace zorv::json
