// WireGuard (also AmneziaWG) and OpenVPN are sing-box endpoints, not outbounds: the document
// carries them under "endpoints" and routes everything to them by tag.
#pragma once

#include <string>

#include "mapper/mapper_error.hpp"
#include "mapper/payload_readers.hpp"
#include "mapper/server_host.hpp"
#include "mapper/singbox_document.hpp"
#include "result.hpp"

namespace zorv::mapper {

Result<MapperParts, MapperError> map_wireguard_endpoint(const Json& config, const HostResolver& resolve_host);
Result<MapperParts, MapperError> map_openvpn_endpoint(const Json& config, const HostResolver& resolve_host);

// "host:port" split at the last ":", or "[host]:port"; the port 1..65535.
struct HostAndPort {
  std::string host;
  std::uint16_t port = 0;
};
std::optional<HostAndPort> split_peer_endpoint(std::string_view endpoint);

}  // namespace zorv::mapper
