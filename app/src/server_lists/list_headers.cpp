/*
 * Turns raw header text into checked values; text that cannot be read gives none or an empty map,
 * not an error. The title and the two JSON maps first pass through header_text, which trims and
 * undoes an optional base64 wrapping. The JSON goes on to header_object, where TopLevelMembers
 * takes the parser's events and keeps the first-level members, and the map readers then filter
 * these by type, key length and count. Expiry and access are read from the plain text. No state is
 * kept between calls.
 */
#include "server_lists/list_headers.hpp"

#include <limits>
#include <map>
#include <string>
#include <utility>

#include "decimal.hpp"
#include "json/json_guard.hpp"
#include "server_lists/list_base64.hpp"
#include "text.hpp"

namespace zorv::server_lists {
namespace {

constexpr std::string_view kBase64Prefix = "base64:";
constexpr std::string_view kExpireName = "expire";
constexpr std::int64_t kMsPerSecond = 1000;
// The largest count whose milliseconds still fit: 9223372036854775 s gives 9223372036854775000 ms,
// while one second more would pass the 64-bit signed maximum.
constexpr std::uint64_t kMaxExpirySeconds = std::numeric_limits<std::int64_t>::max() / kMsPerSecond;

// Takes a decoded character, not a byte: U+0085 is a control character but is stored as the two
// bytes C2 85.
bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// The trimmed value, decoded when it carries the base64 prefix; none when that does not decode.
std::optional<std::string> header_text(std::string_view value) {
  const std::string_view trimmed = text::trim(value);
  if (!text::starts_with_ascii_ci(trimmed, kBase64Prefix)) return std::string(trimmed);
  return decode_list_base64(trimmed.substr(kBase64Prefix.size()));
}

using Members = std::map<std::string, nlohmann::json>;

// The members of a top-level object, in key order (a repeated key keeps its last value). Only the
// members' own values matter, so anything nested stands in as an empty object whatever its depth:
// one deep member cannot cost the others.
class TopLevelMembers {
 public:
  // Values of each kind go through put, which decides by depth whether they count. Returning false
  // from a handler stops the parse.
  bool null() { return put(nullptr); }
  bool boolean(bool v) { return put(v); }
  bool number_integer(nlohmann::json::number_integer_t v) { return put(v); }
  bool number_unsigned(nlohmann::json::number_unsigned_t v) { return put(v); }
  bool number_float(nlohmann::json::number_float_t v, const std::string&) { return put(v); }
  bool string(std::string& v) { return put(std::move(v)); }
  bool binary(nlohmann::json::binary_t&) { return false; }
  bool start_object(std::size_t) {
    // Set on the outermost brace, so that take can tell an empty object from no object.
    if (depth_ == 0) is_object_ = true;
    return open();
  }
  bool start_array(std::size_t) { return depth_ > 0 && open(); }  // a top-level array is no header object
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(std::string& k) {
    // The name is held until its value arrives. Names at deeper levels are ignored, or they would
    // overwrite the one in use.
    if (depth_ == 1) key_ = std::move(k);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  std::optional<Members> take() { return is_object_ ? std::optional<Members>(std::move(members_)) : std::nullopt; }

 private:
  bool put(nlohmann::json value) {
    if (depth_ == 0) return false;  // a top-level scalar
    // Depth 1 is directly inside the outer object; deeper values are dropped but still accepted,
    // so the parse goes on.
    if (depth_ == 1) members_.insert_or_assign(key_, std::move(value));
    return true;
  }
  // For {"a":true,"b":{"x":[1]},"c":false}, "b" is stored as {} and depth goes to 2, then 3 for
  // the array; the 1 is dropped, and depth is back at 1 when "c" is stored.
  bool open() {
    if (depth_ == 1) members_.insert_or_assign(key_, nlohmann::json::object());
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }

  std::size_t depth_ = 0;
  bool is_object_ = false;
  std::string key_;
  Members members_;
};

std::optional<Members> header_object(std::string_view value, std::optional<std::size_t> max_bytes) {
  const std::optional<std::string> text = header_text(value);
  // The limit is on the decoded text, not on the header as sent, which is longer in base64.
  if (!text || (max_bytes && text->size() > *max_bytes)) return std::nullopt;
  if (json::check_json_text(*text, std::nullopt)) return std::nullopt;
  TopLevelMembers members;
  try {
    // The last argument makes the parse strict: anything but white space after the closing brace
    // is an error.
    if (!nlohmann::json::sax_parse(*text, &members, nlohmann::json::input_format_t::json, true)) return std::nullopt;
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
  return members.take();
}

}  // namespace

std::optional<std::string> read_list_title(std::string_view value) {
  const std::optional<std::string> decoded = header_text(value);
  if (!decoded) return std::nullopt;
  std::string kept;
  for (std::size_t pos = 0; pos < decoded->size();) {
    const text::ScalarAt at = text::decode_scalar_at(*decoded, pos);
    if (!is_control(at.value)) kept.append(*decoded, pos, at.size);
    // Steps by whole characters, so dropping one never leaves half of a multi-byte sequence
    // behind.
    pos += at.size;
  }
  // Trimmed again, since base64 may hide white space and dropped control characters may expose it.
  // The cut comes last so that neither uses up the 64 characters.
  const std::string_view title = text::cut_scalars(text::trim(kept), kMaxTitleScalars);
  if (title.empty()) return std::nullopt;
  return std::string(title);
}

std::optional<std::int64_t> read_list_expiry(std::string_view value) {
  while (!value.empty()) {
    const std::size_t semicolon = value.find(';');
    const std::string_view part = value.substr(0, semicolon);
    // The npos case needs its own branch: npos + 1 wraps to 0 and the loop would read the last
    // part for ever.
    value = semicolon == std::string_view::npos ? std::string_view{} : value.substr(semicolon + 1);
    const std::size_t equals = part.find('=');
    if (equals == std::string_view::npos) continue;
    if (!text::equals_ascii_ci(text::trim(part.substr(0, equals)), kExpireName)) continue;
    // Only a positive count is an expiry, so a "-" is as good as any other wrong byte.
    const std::optional<std::uint64_t> seconds =
        parse_decimal(text::trim(part.substr(equals + 1)),
                      {.plus_sign = true, .leading_zeros = true, .max_digits = 0, .max = kMaxExpirySeconds});
    // A zero does not end the search: "expire=0; EXPIRE = 1700000000" goes on to the second part
    // and gives 1700000000000.
    if (!seconds || *seconds == 0) continue;
    return static_cast<std::int64_t>(*seconds) * kMsPerSecond;
  }
  return std::nullopt;
}

std::string read_list_access(std::string_view value) { return text::to_ascii_lower(text::trim(value)); }

std::map<std::string, std::string> read_node_tiers(std::string_view value) {
  std::map<std::string, std::string> tiers;
  const std::optional<Members> object = header_object(value, std::nullopt);
  if (!object) return tiers;
  std::size_t looked_at = 0;
  for (const auto& [key, member] : *object) {
    // Counts members looked at, not members kept, so rejected ones use up the allowance too.
    if (looked_at++ == kMaxNodeTierMembers) break;
    if (!member.is_string() || text::count_scalars(key) > kMaxNodeTierKeyScalars) continue;
    // Raised to upper case before the comparison, so "vip" matches and is stored as "VIP".
    std::string tier = text::to_ascii_upper(member.get_ref<const std::string&>());
    if (tier == "VIP" || tier == "PREMIUM") tiers.emplace(key, std::move(tier));
  }
  return tiers;
}

std::map<std::string, bool> read_node_selection(std::string_view value) {
  std::map<std::string, bool> selection;
  const std::optional<Members> object = header_object(value, kMaxNodeSelectionBytes);
  if (!object) return selection;
  std::size_t looked_at = 0;
  for (const auto& [key, member] : *object) {
    if (looked_at++ == kMaxNodeSelectionMembers) break;
    const std::size_t key_scalars = text::count_scalars(key);
    // An empty key is refused here, though read_node_tiers takes one. The string "true" is no
    // boolean and is passed over.
    if (!member.is_boolean() || key_scalars == 0 || key_scalars > kMaxNodeSelectionKeyScalars) continue;
    selection.emplace(key, member.get<bool>());
  }
  return selection;
}

}  // namespace zorv::server_lists
