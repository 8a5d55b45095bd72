#include "sys/host_resolver.hpp"

namespace zorv::helper {

Result<IpAddress, mapper::MapperError> resolve_server_host(std::string_view host_text, const NameLookup& lookup) {
  auto decoded = mapper::decode_server_host(host_text);
  if (!decoded) return decoded.error();
  if (decoded->address) return *decoded->address;
  const std::string& name = decoded->name_to_resolve;
  if (name.find('\0') != std::string::npos) return mapper::MapperError::unresolved();
  const std::vector<IpAddress> addresses = lookup(name);
  if (addresses.empty()) return mapper::MapperError::unresolved();
  for (const IpAddress& address : addresses) {
    if (!address.is_v6) return address;
  }
  return addresses.front();
}

}  // namespace zorv::helper
