// The mapping of a start's envelope in the daemon: every server name of the configuration is looked
// up first, all together within the look-up budget, and the mapper then takes the addresses from
// those answers. A name without an answer in time does not resolve.
#pragma once

#include <nlohmann/json.hpp>

#include "dns/name_lookups.hpp"
#include "mapper/map_envelope.hpp"

namespace zorv::helper {

// The names the mapper would look up for this envelope, in the order it meets them: a first,
// look-up-free mapping records them (names holding a NUL byte never resolve and are left out).
std::vector<std::string> names_to_look_up(const nlohmann::json& envelope);

// map_envelope with the daemon's host resolution, the look-ups done by `lookups`.
Result<mapper::SingBoxConfig, mapper::MapperError> map_start_envelope(const nlohmann::json& envelope,
                                                                      NameLookups& lookups);

}  // namespace zorv::helper
