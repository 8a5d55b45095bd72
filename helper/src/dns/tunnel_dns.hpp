// Points the system's name resolution at the tunnel through resolvectl: the TUN interface gets the
// tunnel's DNS address, every domain and the default DNS route. Nothing is kept and nothing is
// undone: the settings die with the interface and each start applies them again.
#pragma once

#include <string>
#include <vector>

#include "process.hpp"
#include "sys/log.hpp"

namespace zorv::helper {

inline const std::vector<std::string> kResolvectlCandidates = {"/usr/bin/resolvectl", "/bin/resolvectl"};

// The second address of the TUN network 172.19.0.1/30; sing-box answers DNS there.
inline constexpr std::string_view kTunnelDnsAddress = "172.19.0.2";

// Three runs in order; a failed run is logged ("resolvectl dns failed") and the next still runs.
// Without the tool: one line, "resolvectl not found; DNS left to the system". Never fails.
void configure_tunnel_dns(ProcessRunner& runner, Logger& log,
                          const std::vector<std::string>& candidates = kResolvectlCandidates);

}  // namespace zorv::helper
