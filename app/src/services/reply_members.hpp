// Reading the members of the service's JSON replies: a reply that is not an object, or lacks the
// member, reads as having none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zorv::services {

inline bool is_success(std::uint16_t status) { return status >= 200 && status <= 299; }
// Telemetry uploads take a 400 as the service's final word, like a 2xx: the records are dropped.
inline bool is_telemetry_accepted(std::uint16_t status) { return is_success(status) || status == 400; }

// The member, or null.
const nlohmann::json& member(const nlohmann::json& body, std::string_view key);

// The member when it is a text; null otherwise.
const std::string* text_member(const nlohmann::json& body, std::string_view key);

// A JSON integer (1.0 and "1" are not) that fits in a signed 64-bit number; none otherwise.
std::optional<std::int64_t> integer_value(const nlohmann::json& value);

}  // namespace zorv::services
