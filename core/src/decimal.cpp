#include "decimal.hpp"

#include <algorithm>

namespace zorv {

bool is_ascii_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return is_ascii_digit(c); });
}

std::optional<std::uint64_t> parse_decimal(std::string_view text, const DecimalRule& rule) {
  if (rule.plus_sign && text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.size() < rule.min_digits || (rule.max_digits != 0 && text.size() > rule.max_digits)) {
    return std::nullopt;
  }
  if (!rule.leading_zeros && text.size() > 1 && text.front() == '0') return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (!is_ascii_digit(c)) return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (digit > rule.max || value > (rule.max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<std::int64_t> parse_signed_decimal(std::string_view text) {
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  constexpr auto kMaxPositive = static_cast<std::uint64_t>(INT64_MAX);
  const auto magnitude = parse_decimal(text, {.max = negative ? kMaxPositive + 1 : kMaxPositive});
  if (!magnitude) return std::nullopt;
  if (negative) return static_cast<std::int64_t>(0 - *magnitude);
  return static_cast<std::int64_t>(*magnitude);
}

}  // namespace zorv
