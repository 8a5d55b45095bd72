// "host:port" text cut into its two parts, an IPv6 host in brackets. Only the cut: what a host
// or a port may be, and whether the port may be left out, is each reader's own rule.
#pragma once

#include <optional>
#include <string_view>

namespace zorv {

struct HostPortParts {
  std::string_view host;                 // without its brackets
  std::optional<std::string_view> port;  // what follows the separating ":", maybe empty; absent without one
  bool bracketed = false;                // the text began with "["

  // A colon left in a host without brackets: an IPv6 address written bare, or a second port. The
  // readers that take only a bracketed IPv6 host refuse it.
  bool has_bare_colon() const { return !bracketed && host.find(':') != std::string_view::npos; }
};

// "[host]" or "[host]:port", closed by the first "]"; otherwise "host" or "host:port", cut at the
// last ":", so an unbracketed host may keep colons of its own. Absent when a "[" is never closed
// or something other than ":" follows the "]".
std::optional<HostPortParts> split_host_port(std::string_view text);

}  // namespace zorv
