// A configuration payload ({"transport", "config"}) to the complete sing-box document. Pure: no
// files, no clock, no shared state; the only outside step is the injected host resolver.
#pragma once

#include <optional>

#include "mapper/mapper_error.hpp"
#include "mapper/server_host.hpp"
#include "mapper/singbox_document.hpp"
#include "result.hpp"

namespace zorv::mapper {

// The desktop program's mapping: host names become the placeholder address.
Result<SingBoxConfig, MapperError> map_envelope(const nlohmann::json& envelope);
// Every server host goes through resolve_host; its error ends the mapping.
Result<SingBoxConfig, MapperError> map_envelope(const nlohmann::json& envelope, const HostResolver& resolve_host);

// Maps and drops the document: no value when the payload maps, else its error.
std::optional<MapperError> try_map_envelope(const nlohmann::json& envelope);
std::optional<MapperError> try_map_envelope(const nlohmann::json& envelope, const HostResolver& resolve_host);

}  // namespace zorv::mapper
