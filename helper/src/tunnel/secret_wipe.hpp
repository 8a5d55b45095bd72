// Overwriting texts that held a server's secrets before their memory goes back to the allocator.
// Best effort: copies that the JSON library or the allocator made on the way are out of reach.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace zorv::helper {

void wipe_text(std::string& text);

// Every string value inside the value, at any depth (object keys stay: they name fields, they hold
// no secrets). Iterative, so any depth is safe.
void wipe_json_strings(nlohmann::json& value);

}  // namespace zorv::helper
