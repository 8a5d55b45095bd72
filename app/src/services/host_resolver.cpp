#include "services/host_resolver.hpp"

#include "mapper/system_name_lookup.hpp"

namespace zorv::services {

std::vector<IpAddress> SystemHostResolver::lookup(const std::string& host, std::uint16_t /*port*/) const {
  return mapper::lookup_with_system_resolver(host);
}

}  // namespace zorv::services
