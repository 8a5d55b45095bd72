/*
 * Turns the port, hop interval and bandwidth texts of a link into checked numbers or canonical
 * strings. Numbers pass through read_digits with a digit limit chosen per field, and range checks
 * follow where a field has them. append_port_list stores entries as "n" or "n-m", and
 * first_port_of and is_port_range read that same form back.
 */
#include "import/hysteria2_params.hpp"

#include <algorithm>

#include "decimal.hpp"
#include "text.hpp"

namespace zorv::importer {
namespace {

// Decimal value of 1 to `max_digits` digits (leading zeros allowed, no sign); absent for anything else.
std::optional<std::uint32_t> read_digits(std::string_view s, std::size_t max_digits) {
  const auto value =
      parse_decimal(s, {.plus_sign = false, .leading_zeros = true, .max_digits = max_digits, .max = UINT32_MAX});
  if (!value) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

std::optional<std::string> canonical_entry(std::string_view piece) {
  const std::size_t dash = piece.find('-');
  const std::string_view first = piece.substr(0, dash);
  // Without a dash both halves are the whole piece, so "00443" is checked as the range 443 to 443
  // and comes out as "443".
  const std::string_view last = dash == std::string_view::npos ? piece : piece.substr(dash + 1);
  // "1-2-3" is cut at its first dash and leaves "2-3" here.
  if (last.find('-') != std::string_view::npos) return std::nullopt;
  const auto a = read_digits(first, 5);
  const auto b = read_digits(last, 5);
  if (!a || !b) return std::nullopt;
  if (*a < 1 || *a > 65535 || *b > 65535 || *b < *a) return std::nullopt;
  if (*a == *b) return std::to_string(*a);
  return std::to_string(*a) + "-" + std::to_string(*b);
}

}  // namespace

bool append_port_list(std::string_view text, PortList& ports) {
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    const std::string_view piece =
        text::trim(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    auto entry = canonical_entry(piece);
    if (!entry) return false;
    // The comparison is by text, which works because entries are canonical: "443,0443" adds one
    // entry. Overlapping ranges such as "1-5,3-8" both stay.
    if (std::find(ports.begin(), ports.end(), *entry) == ports.end()) ports.push_back(std::move(*entry));
    if (comma == std::string_view::npos) return true;
    // After a trailing comma the next piece is empty, which fails the whole list.
    start = comma + 1;
  }
}

std::uint16_t first_port_of(std::string_view entry) {
  const auto port = read_digits(entry.substr(0, entry.find('-')), 5);
  return static_cast<std::uint16_t>(port.value_or(0));
}

bool is_port_range(std::string_view entry) { return entry.find('-') != std::string_view::npos; }

std::optional<std::uint32_t> parse_hop_interval(std::string_view raw) {
  std::string s = text::to_ascii_lower(text::trim(raw));
  // One "s" is dropped, so "30ss" still holds a letter and is refused.
  if (!s.empty() && s.back() == 's') s.pop_back();
  const auto seconds = read_digits(s, 4);
  if (!seconds || *seconds < 5 || *seconds > 3600) return std::nullopt;
  return seconds;
}

std::optional<std::uint32_t> parse_mbps(std::optional<std::string_view> raw) {
  if (!raw) return std::nullopt;
  std::string s = text::to_ascii_lower(text::trim(*raw));
  std::string_view digits = s;
  // The unit alone leaves no digits and gives absent.
  if (digits.size() >= 4 && digits.ends_with("mbps")) {
    digits.remove_suffix(4);
    digits = text::trim(digits);
  }
  return read_digits(digits, 6);
}

}  // namespace zorv::importer
