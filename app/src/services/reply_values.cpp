/*
 * Narrows a JSON number to a signed 64-bit integer, or gives none.
 */
#include "services/reply_values.hpp"

#include <limits>

namespace zorv::services {

std::optional<std::int64_t> integer_value(const nlohmann::json& value) {
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    // 9223372036854775807 is the last value kept; one more would turn negative in the cast.
    if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(v);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

}  // namespace zorv::services
