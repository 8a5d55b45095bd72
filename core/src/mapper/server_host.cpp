/*
 * Turns a configured host text into an address, or into a name left for a look-up.
 * decode_server_host does the shared work and tries the forms from strictest to loosest;
 * parse_server_host puts the placeholder where a look-up would be needed. No step here touches the
 * network.
 */
#include "mapper/server_host.hpp"

#include <vector>

#include "decimal.hpp"
#include "text.hpp"
#include "zorv/deployment.hpp"

namespace zorv::mapper {
namespace {

std::string_view strip_brackets(std::string_view text) {
  while (!text.empty() && text.front() == '[') text.remove_prefix(1);
  while (!text.empty() && text.back() == ']') text.remove_suffix(1);
  return text;
}

// Unlike a literal's octet, a name's may have leading zeros ("010-0-0-1").
std::optional<std::uint8_t> read_embedded_octet(std::string_view label) {
  const auto value = parse_decimal(label, {.plus_sign = false, .leading_zeros = true, .max_digits = 3, .max = 255});
  if (!value) return std::nullopt;
  return static_cast<std::uint8_t>(*value);
}

}  // namespace

std::optional<IpAddress> decode_wildcard_name(std::string_view name) {
  const std::string lowered = text::to_ascii_lower(name);
  // A view into lowered, which therefore has to stay alive until the octets are read.
  std::string_view prefix = lowered;
  if (prefix.ends_with(kWildcardSuffixLong)) {
    prefix.remove_suffix(kWildcardSuffixLong.size());
  } else if (prefix.ends_with(kWildcardSuffixShort)) {
    prefix.remove_suffix(kWildcardSuffixShort.size());
  } else {
    return std::nullopt;
  }
  // One dash anywhere makes the dash the separator: "app.1-2-3-4" splits into "app.1", "2", "3",
  // "4" and fails at its first piece.
  const char separator = prefix.find('-') != std::string_view::npos ? '-' : '.';
  std::array<std::uint8_t, 4> octets{};
  for (std::size_t index = 0;; ++index) {
    const std::size_t end = prefix.find(separator);
    const std::optional<std::uint8_t> octet = read_embedded_octet(prefix.substr(0, end));
    // The index test guards the write below: a fifth piece would land outside the array.
    if (!octet || index >= octets.size()) return std::nullopt;
    octets[index] = *octet;
    if (end == std::string_view::npos) {
      // The last piece must be the fourth, so "1.2.3" is refused.
      if (index != 3) return std::nullopt;
      break;
    }
    prefix.remove_prefix(end + 1);
  }
  return IpAddress::v4(octets[0], octets[1], octets[2], octets[3]);
}

Result<DecodedHost, MapperError> decode_server_host(std::string_view host_text) {
  // Spaces are trimmed before the brackets go, not after: "[[ ]]" leaves " ", which is not empty
  // and counts as a name.
  const std::string_view host = strip_brackets(text::trim(host_text));
  if (host.empty()) return MapperError::invalid_field("server.host");
  if (auto literal = parse_ip_literal(host)) return DecodedHost{literal, {}};
  if (auto embedded = decode_wildcard_name(host)) return DecodedHost{embedded, {}};
  return DecodedHost{std::nullopt, std::string(host)};
}

Result<IpAddress, MapperError> parse_server_host(std::string_view host_text) {
  auto decoded = decode_server_host(host_text);
  if (!decoded) return decoded.error();
  return decoded->address.value_or(kPlaceholderAddress);
}

const std::string& infrastructure_host_route() {
  static const std::string route = std::string(deployment::kInfrastructureIpv4) + "/32";
  return route;
}

}  // namespace zorv::mapper
