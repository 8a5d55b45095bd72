/*
 * Answers host look-ups through the system resolver, passing on the name alone.
 */
#include "services/host_resolver.hpp"

#include "system_name_lookup.hpp"

namespace zorv::services {

std::vector<IpAddress> SystemHostResolver::lookup(const std::string& host, std::uint16_t /*port*/) const {
  return lookup_with_system_resolver(host);
}

}  // namespace zorv::services
