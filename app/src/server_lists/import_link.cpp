#include "server_lists/import_link.hpp"

#include <algorithm>

#include "text.hpp"

namespace zorv::server_lists {
namespace {

constexpr std::string_view kDeepLinkPrefix = "zorv://import?";
constexpr std::string_view kUrlParameter = "url=";
constexpr std::string_view kHttpsLower = "https://";
constexpr std::string_view kHttpsUpper = "HTTPS://";

bool has_inner_white_space(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const text::ScalarAt at = text::decode_scalar_at(text, pos);
    if (text::is_white_space(at.value)) return true;
    pos += at.size;
  }
  return false;
}

bool is_host_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

std::optional<std::string> https_address(std::string_view rest) {
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.find('@') != std::string_view::npos) return std::nullopt;
  const std::string_view host = authority.substr(0, authority.rfind(':'));
  if (host.empty() || !std::ranges::all_of(host, is_host_char)) return std::nullopt;
  return std::string(kHttpsLower) + std::string(rest);
}

std::optional<std::string> url_parameter(std::string_view query) {
  while (true) {
    const std::size_t amp = query.find('&');
    const std::string_view part = query.substr(0, amp);
    if (part.starts_with(kUrlParameter)) return text::percent_decode(part.substr(kUrlParameter.size()));
    if (amp == std::string_view::npos) return std::nullopt;
    query = query.substr(amp + 1);
  }
}

// Each wrapping removes at least the prefix and "url=", so nesting ends within the length limit.
std::optional<std::string> unwrap(std::string_view text) {
  text = text::trim(text::without_byte_order_mark(text));
  if (text::count_scalars(text) > kMaxImportLinkScalars || has_inner_white_space(text)) return std::nullopt;
  if (text.starts_with(kDeepLinkPrefix)) {
    const std::optional<std::string> inner = url_parameter(text.substr(kDeepLinkPrefix.size()));
    if (!inner || !text::is_valid_utf8(*inner)) return std::nullopt;
    return unwrap(*inner);
  }
  if (text.starts_with(kHttpsLower) || text.starts_with(kHttpsUpper)) {
    return https_address(text.substr(kHttpsLower.size()));
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> unwrap_import_link(std::string_view text) { return unwrap(text); }

}  // namespace zorv::server_lists
