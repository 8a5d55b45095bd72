/*
 * Looks up members of a JSON reply and reads them by type; text_member builds on member, so both
 * treat a missing key alike.
 */
#include "services/reply_members.hpp"

#include <limits>

namespace zorv::services {

const nlohmann::json& member(const nlohmann::json& body, std::string_view key) {
  // A static null gives the returned reference something to refer to after the call.
  static const nlohmann::json kNone;
  if (!body.is_object()) return kNone;
  const auto it = body.find(key);
  return it == body.end() ? kNone : *it;
}

const std::string* text_member(const nlohmann::json& body, std::string_view key) {
  const nlohmann::json& value = member(body, key);
  return value.is_string() ? value.get_ptr<const std::string*>() : nullptr;
}

std::optional<std::int64_t> integer_value(const nlohmann::json& value) {
  // Unsigned comes first because is_number_integer is true for it too, and a plain get would turn
  // 18446744073709551615 into -1.
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(v);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

}  // namespace zorv::services
