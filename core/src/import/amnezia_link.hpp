// The search inside an Amnezia server description ("vpn://" links); the link import itself is
// declared with the other handlers.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace zorv::importer {

// The first WireGuard-form configuration text (holding "[Interface]" and "PrivateKey" in any
// case) below `value`: the object's default container first, then members in byte order of
// their names, JSON texts inside strings parsed and searched. Nothing below depth 8.
std::optional<std::string> pick_amnezia_container(const nlohmann::json& value, std::size_t depth);

}  // namespace zorv::importer
