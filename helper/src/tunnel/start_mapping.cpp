#include "tunnel/start_mapping.hpp"

#include "tunnel/secret_wipe.hpp"

namespace zorv::helper {

std::vector<std::string> names_to_look_up(const nlohmann::json& envelope) {
  std::vector<std::string> names;
  const mapper::HostResolver record = [&names](std::string_view host_text) -> Result<IpAddress, mapper::MapperError> {
    auto decoded = mapper::decode_server_host(host_text);
    if (!decoded) return decoded.error();
    if (decoded->address) return *decoded->address;
    if (decoded->name_to_resolve.find('\0') == std::string::npos) names.push_back(decoded->name_to_resolve);
    return mapper::kPlaceholderAddress;
  };
  // The outcome does not matter here: the second mapping meets the same hosts in the same order,
  // and a failure of this one stops that one no later. The document holds the server's secrets.
  if (auto document = mapper::map_envelope(envelope, record)) wipe_json_strings(*document);
  return names;
}

Result<mapper::SingBoxConfig, mapper::MapperError> map_start_envelope(const nlohmann::json& envelope,
                                                                      NameLookups& lookups) {
  const ResolvedNames resolved = lookups.resolve(names_to_look_up(envelope));
  const NameLookup answers = [&resolved](const std::string& name) {
    const auto found = resolved.find(name);
    return found == resolved.end() ? std::vector<IpAddress>{} : found->second;
  };
  return mapper::map_envelope(
      envelope, [&answers](std::string_view host_text) { return resolve_server_host(host_text, answers); });
}

}  // namespace zorv::helper
