#include "import/wireguard_values.hpp"

#include "host_port.hpp"
#include "import/decimal_text.hpp"
#include "import/host_check.hpp"

namespace zorv::importer {
namespace {

bool is_base64_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

std::optional<std::uint16_t> parse_endpoint_port(std::string_view text) {
  const auto port = parse_unsigned_decimal(text, kMaxU16);
  if (!port || *port == 0) return std::nullopt;
  return static_cast<std::uint16_t>(*port);
}

}  // namespace

bool is_wireguard_key(std::string_view text) {
  if (text.size() != 44 || text[43] != '=') return false;
  for (std::size_t i = 0; i < 42; ++i) {
    if (!is_base64_char(text[i])) return false;
  }
  return std::string_view("AEIMQUYcgkosw048").find(text[42]) != std::string_view::npos;
}

bool is_ip_or_cidr(std::string_view text) {
  const std::size_t slash = text.find('/');
  const std::string_view address = text.substr(0, slash);
  const bool v4 = is_dotted_ipv4(address);
  const bool v6 = !v4 && is_ipv6_like(address);
  if (!v4 && !v6) return false;
  if (slash == std::string_view::npos) return true;
  const std::string_view prefix = text.substr(slash + 1);
  if (prefix.empty() || prefix.front() == '+') return false;
  const auto bits = parse_unsigned_decimal(prefix, v4 ? 32 : 128);
  return bits.has_value();
}

std::optional<WireguardEndpoint> parse_wireguard_endpoint(std::string_view value) {
  const std::optional<HostPortParts> parts = split_host_port(value);
  if (!parts || !parts->port) return std::nullopt;
  if (parts->has_bare_colon()) return std::nullopt;
  if (!(parts->bracketed ? is_ipv6_like(parts->host) : is_valid_host(parts->host))) return std::nullopt;
  const auto port = parse_endpoint_port(*parts->port);
  if (!port) return std::nullopt;
  return WireguardEndpoint{std::string(parts->host), *port};
}

}  // namespace zorv::importer
