#include "json/small_parsers.hpp"

#include "text.hpp"

namespace zorv::json {

bool is_canonical_decimal_id(std::string_view text) {
  if (text.empty() || text.size() > 10) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return text == "0" || text.front() != '0';
}

std::optional<NodeTier> parse_tier_name(std::optional<std::string_view> text) {
  if (!text || text->empty()) return std::nullopt;
  const std::string upper = text::to_ascii_upper(*text);
  if (upper == "VIP") return NodeTier::kVip;
  if (upper == "PREMIUM") return NodeTier::kPremium;
  return std::nullopt;
}

}  // namespace zorv::json
