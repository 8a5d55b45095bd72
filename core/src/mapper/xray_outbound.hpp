// VLESS, VMess and Trojan: one outbound with its TLS or REALITY block and its transport block.
#pragma once

#include "mapper/mapper_error.hpp"
#include "mapper/payload_readers.hpp"
#include "mapper/server_host.hpp"
#include "mapper/singbox_document.hpp"
#include "result.hpp"

namespace zorv::mapper {

enum class XrayFamily { kVless, kVmess, kTrojan };

// The family comes from the transport name; the config's "protocol" may switch VLESS and VMess.
Result<MapperParts, MapperError> map_xray_outbound(const Json& config, XrayFamily family,
                                                   const HostResolver& resolve_host);

// The configured Host value, else the server host text when it is a name, else nothing.
std::optional<std::string> host_header_or_default(std::optional<std::string> configured, const std::string& server_host,
                                                  bool host_is_ip_literal);

// As host_header_or_default, but the fallback to the server host applies only without security.
std::optional<std::string> upgrade_host_or_default(std::optional<std::string> configured,
                                                   const std::string& server_host, bool host_is_ip_literal,
                                                   bool security_is_none);

}  // namespace zorv::mapper
