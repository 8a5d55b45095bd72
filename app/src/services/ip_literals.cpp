#include "services/ip_literals.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <array>

namespace zorv::services {

std::optional<IpAddress> parse_ip_address(std::string_view text) {
  if (text.empty() || text.size() >= INET6_ADDRSTRLEN || text.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  const std::string z{text};
  in_addr v4{};
  if (::inet_pton(AF_INET, z.c_str(), &v4) == 1) {
    std::array<char, INET_ADDRSTRLEN> out{};
    ::inet_ntop(AF_INET, &v4, out.data(), out.size());
    return IpAddress{true, out.data()};
  }
  in6_addr v6{};
  if (::inet_pton(AF_INET6, z.c_str(), &v6) == 1) {
    std::array<char, INET6_ADDRSTRLEN> out{};
    ::inet_ntop(AF_INET6, &v6, out.data(), out.size());
    return IpAddress{false, out.data()};
  }
  return std::nullopt;
}

std::optional<std::uint16_t> parse_port(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 65535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

std::optional<IpAddress> parse_socket_address_literal(std::string_view text) {
  if (text.starts_with('[')) {
    const std::size_t close = text.find("]:");
    if (close == std::string_view::npos || !parse_port(text.substr(close + 2))) return std::nullopt;
    auto address = parse_ip_address(text.substr(1, close - 1));
    if (!address || address->is_v4) return std::nullopt;
    return address;
  }
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || !parse_port(text.substr(colon + 1))) return std::nullopt;
  auto address = parse_ip_address(text.substr(0, colon));
  if (!address || !address->is_v4) return std::nullopt;
  return address;
}

}  // namespace zorv::services
