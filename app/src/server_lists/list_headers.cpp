#include "server_lists/list_headers.hpp"

#include <charconv>
#include <limits>

#include "json/json_guard.hpp"
#include "server_lists/list_base64.hpp"
#include "text.hpp"

namespace zorv::server_lists {
namespace {

constexpr std::string_view kBase64Prefix = "base64:";
constexpr std::string_view kExpireName = "expire";
constexpr std::int64_t kMsPerSecond = 1000;
// Header objects are flat; anything deeper is not one of ours.
constexpr std::size_t kMaxHeaderJsonDepth = 8;

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// The trimmed value, decoded when it carries the base64 prefix; none when that does not decode.
std::optional<std::string> header_text(std::string_view value) {
  const std::string_view trimmed = text::trim(value);
  if (!text::starts_with_ascii_ci(trimmed, kBase64Prefix)) return std::string(trimmed);
  return decode_list_base64(trimmed.substr(kBase64Prefix.size()));
}

std::optional<std::int64_t> read_signed_decimal(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || (text.size() == 1 && text.front() == '-')) return std::nullopt;
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return number;
}

std::optional<nlohmann::json> header_object(std::string_view value, std::optional<std::size_t> max_bytes) {
  const std::optional<std::string> text = header_text(value);
  if (!text || (max_bytes && text->size() > *max_bytes)) return std::nullopt;
  std::optional<nlohmann::json> parsed = json::parse_json_text(*text, kMaxHeaderJsonDepth);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  return parsed;
}

}  // namespace

std::optional<std::string> read_list_title(std::string_view value) {
  const std::optional<std::string> decoded = header_text(value);
  if (!decoded) return std::nullopt;
  std::string kept;
  for (std::size_t pos = 0; pos < decoded->size();) {
    const text::ScalarAt at = text::decode_scalar_at(*decoded, pos);
    if (!is_control(at.value)) kept.append(*decoded, pos, at.size);
    pos += at.size;
  }
  const std::string_view title = text::cut_scalars(text::trim(kept), kMaxTitleScalars);
  if (title.empty()) return std::nullopt;
  return std::string(title);
}

std::optional<std::int64_t> read_list_expiry(std::string_view value) {
  while (!value.empty()) {
    const std::size_t semicolon = value.find(';');
    const std::string_view part = value.substr(0, semicolon);
    value = semicolon == std::string_view::npos ? std::string_view{} : value.substr(semicolon + 1);
    const std::size_t equals = part.find('=');
    if (equals == std::string_view::npos) continue;
    if (!text::equals_ascii_ci(text::trim(part.substr(0, equals)), kExpireName)) continue;
    const std::optional<std::int64_t> seconds = read_signed_decimal(text::trim(part.substr(equals + 1)));
    if (!seconds || *seconds <= 0 || *seconds > std::numeric_limits<std::int64_t>::max() / kMsPerSecond) continue;
    return *seconds * kMsPerSecond;
  }
  return std::nullopt;
}

std::string read_list_access(std::string_view value) { return text::to_ascii_lower(text::trim(value)); }

std::map<std::string, std::string> read_node_tiers(std::string_view value) {
  std::map<std::string, std::string> tiers;
  const std::optional<nlohmann::json> object = header_object(value, std::nullopt);
  if (!object) return tiers;
  std::size_t looked_at = 0;
  for (const auto& [key, member] : object->items()) {
    if (looked_at++ == kMaxNodeTierMembers) break;
    if (!member.is_string() || text::count_scalars(key) > kMaxNodeTierKeyScalars) continue;
    std::string tier = text::to_ascii_upper(member.get_ref<const std::string&>());
    if (tier == "VIP" || tier == "PREMIUM") tiers.emplace(key, std::move(tier));
  }
  return tiers;
}

std::map<std::string, bool> read_node_selection(std::string_view value) {
  std::map<std::string, bool> selection;
  const std::optional<nlohmann::json> object = header_object(value, kMaxNodeSelectionBytes);
  if (!object) return selection;
  std::size_t looked_at = 0;
  for (const auto& [key, member] : object->items()) {
    if (looked_at++ == kMaxNodeSelectionMembers) break;
    const std::size_t key_scalars = text::count_scalars(key);
    if (!member.is_boolean() || key_scalars == 0 || key_scalars > kMaxNodeSelectionKeyScalars) continue;
    selection.emplace(key, member.get<bool>());
  }
  return selection;
}

}  // namespace zorv::server_lists
