// The compact JSON text of a free-form value, object keys in ascending byte order. The store
// fingerprints this text, so the same value must always give the same bytes.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace zorv::json {

// nlohmann::json keeps object members in a std::map, so its compact dump is already sorted.
// Strings that are not valid UTF-8 (which the edges refuse) are written with U+FFFD, never thrown.
std::string to_json_text(const nlohmann::json& value);

}  // namespace zorv::json
