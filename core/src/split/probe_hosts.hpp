// The public endpoints of the desktop program's traffic probes that must always use the tunnel.
// The split rules send their hosts into the tunnel and the engine's probe table reaches them, so
// both read this one table.
#pragma once

#include <array>
#include <string_view>

namespace zorv::split {

struct TunnelProbeTarget {
  std::string_view name;  // the probe's name in results and reports
  std::string_view host;
  std::string_view path;  // requested over HTTPS
  int min_status;         // the accepted range of the final HTTP status
  int max_status;
};

inline constexpr std::array<TunnelProbeTarget, 3> kTunnelProbeTargets = {{
    {"google_204", "www.gstatic.com", "/generate_204", 204, 204},
    {"cloudflare_trace", "www.cloudflare.com", "/cdn-cgi/trace", 200, 399},
    {"apple_captive", "www.apple.com", "/library/test/success.html", 200, 299},
}};

}  // namespace zorv::split
