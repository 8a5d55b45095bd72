#include "host_port.hpp"

namespace zorv {

std::optional<HostPortParts> split_host_port(std::string_view text) {
  if (text.starts_with('[')) {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    HostPortParts parts{.host = text.substr(1, close - 1), .port = std::nullopt, .bracketed = true};
    const std::string_view after = text.substr(close + 1);
    if (after.empty()) return parts;
    if (after.front() != ':') return std::nullopt;
    parts.port = after.substr(1);
    return parts;
  }
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return HostPortParts{.host = text, .port = std::nullopt, .bracketed = false};
  return HostPortParts{.host = text.substr(0, colon), .port = text.substr(colon + 1), .bracketed = false};
}

}  // namespace zorv
