// TUIC, Hysteria2 and Shadowsocks: one outbound each. TUIC and Hysteria2 run over QUIC and share
// their TLS block; Shadowsocks has none. None of them blocks UDP.
#pragma once

#include <string>

#include "mapper/mapper_error.hpp"
#include "mapper/payload_readers.hpp"
#include "mapper/server_host.hpp"
#include "mapper/singbox_document.hpp"
#include "result.hpp"

namespace zorv::mapper {

// {"enabled", "server_name", "alpn" (server.alpn, else ["h3"]), "insecure"}.
Json map_tls(const Json& config, const std::string& server_name);

Result<MapperParts, MapperError> map_tuic_outbound(const Json& config, const HostResolver& resolve_host);
Result<MapperParts, MapperError> map_hysteria2_outbound(const Json& config, const HostResolver& resolve_host);
Result<MapperParts, MapperError> map_shadowsocks_outbound(const Json& config, const HostResolver& resolve_host);

// The hand-over of an outbound to one server address.
MapperParts proxy_parts(Json outbound, const IpAddress& server, const Json& config, bool block_udp);

}  // namespace zorv::mapper
