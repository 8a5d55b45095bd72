// The system resolver (getaddrinfo) as both programs ask it: every address of a name for a stream
// connection, in the resolver's order.
#pragma once

#include <string>
#include <vector>

#include "ip_address.hpp"

namespace zorv {

// Empty when the look-up fails. No port is asked for: it does not change the addresses. Blocks as
// long as the system resolver takes, with no time-out of its own: callers run it off their event
// loops and bound it themselves where they must.
std::vector<IpAddress> lookup_with_system_resolver(const std::string& name);

}  // namespace zorv
