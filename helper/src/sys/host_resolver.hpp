// The daemon's server host resolution: the mapper's shared steps (trim, brackets, IP literal,
// IP-embedding wildcard name), then the system resolver for any other name. The desktop program
// stops before the look-up; only here can a host name fail to resolve.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ip_address.hpp"
#include "mapper/mapper_error.hpp"
#include "mapper/server_host.hpp"
#include "result.hpp"
#include "system_name_lookup.hpp"

namespace zorv::helper {

// Every address the look-up gives, in the resolver's order; empty when it fails.
using NameLookup = std::function<std::vector<IpAddress>(const std::string& name)>;

// Fails with InvalidField "server.host" for an empty host and with Unresolved for a name that
// holds a NUL byte, does not resolve or has no address. The first IPv4 address wins, else the
// first address. The name is looked up as written, letter case kept.
Result<IpAddress, mapper::MapperError> resolve_server_host(std::string_view host_text,
                                                           const NameLookup& lookup = lookup_with_system_resolver);

}  // namespace zorv::helper
