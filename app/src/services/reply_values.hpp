// Typed reads of single values in the service's JSON replies, strict where the replies are: an
// integer is a JSON integer (1.0 and "1" are not), read within the signed 64-bit range.
#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

namespace zorv::services {

// The value of a JSON integer that fits in a signed 64-bit number; none for anything else.
std::optional<std::int64_t> integer_value(const nlohmann::json& value);

// Whether the HTTP status is 200 to 299.
constexpr bool is_success_status(std::uint16_t status) { return status >= 200 && status <= 299; }

}  // namespace zorv::services
