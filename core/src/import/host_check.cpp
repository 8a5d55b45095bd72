#include "import/host_check.hpp"

#include <cstddef>

#include "decimal.hpp"
#include "text.hpp"

namespace zorv::importer {
namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_ipv4_part(std::string_view part) {
  return parse_decimal(part, {.plus_sign = false, .leading_zeros = false, .max_digits = 3, .max = 255}).has_value();
}

bool is_dns_label(std::string_view label) {
  if (label.empty() || label.size() > 63) return false;
  const char first = label.front();
  if (!is_ascii_letter(first) && !is_ascii_digit(first) && first != '_') return false;
  for (char c : label) {
    if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '_' && c != '-') return false;
  }
  return true;
}

bool is_dns_name(std::string_view text) {
  if (!text.empty() && text.back() == '.') text.remove_suffix(1);
  if (text.empty() || text.size() > 253) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    if (!is_dns_label(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start))) {
      return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

bool is_dotted_ipv4(std::string_view text) {
  std::size_t parts = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    const std::string_view part =
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (!is_ipv4_part(part)) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts == 4;
}

bool is_ipv6_like(std::string_view text) {
  if (text.size() < 2 || text.size() > 45) return false;
  std::size_t colons = 0;
  for (char c : text) {
    if (c == ':') {
      ++colons;
    } else if (!text::is_hex_digit(c) && c != '.') {
      return false;
    }
  }
  return colons >= 2;
}

bool is_valid_host(std::string_view text) { return is_dotted_ipv4(text) || is_ipv6_like(text) || is_dns_name(text); }

ImportStatus require_valid_host(std::string_view value, std::string_view param_name) {
  if (is_valid_host(value)) return {};
  return import_error(ImportErrorCode::INVALID_VALUE, std::string(param_name));
}

}  // namespace zorv::importer
