#include "json/small_parsers.hpp"

#include "decimal.hpp"
#include "text.hpp"

namespace zorv::json {

bool is_canonical_decimal_id(std::string_view text) {
  return parse_decimal(text, {.plus_sign = false, .leading_zeros = false, .max_digits = 10, .max = UINT64_MAX})
      .has_value();
}

std::optional<NodeTier> parse_tier_name(std::optional<std::string_view> text) {
  if (!text || text->empty()) return std::nullopt;
  const std::string upper = text::to_ascii_upper(*text);
  if (upper == "VIP") return NodeTier::kVip;
  if (upper == "PREMIUM") return NodeTier::kPremium;
  return std::nullopt;
}

}  // namespace zorv::json
