#include "json/json_guard.hpp"

#include <limits>
#include <vector>

#include "text.hpp"

namespace zorv::json {

std::string_view describe(TextFault fault) {
  switch (fault) {
    case TextFault::kByteOrderMark:
      return "byte order mark before the value";
    case TextFault::kNulByte:
      return "NUL byte in the text";
    case TextFault::kNotUtf8:
      return "text is not UTF-8";
    case TextFault::kTooDeep:
      return "recursion limit exceeded";
  }
  return "unreadable text";
}

// One pass: most outside JSON is ASCII, and the few other bytes are decoded where they stand.
std::optional<TextFault> check_json_text(std::string_view text, std::optional<std::size_t> max_depth) {
  if (text.starts_with(text::kByteOrderMark)) return TextFault::kByteOrderMark;
  const std::size_t limit = max_depth.value_or(std::numeric_limits<std::size_t>::max());
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const text::ScalarAt scalar = text::decode_scalar_at(text, i);
      if (scalar.size == 1) return TextFault::kNotUtf8;  // a lone byte of 0x80 or more is ill-formed
      i += scalar.size;
      escaped = false;
      continue;
    }
    ++i;
    if (c == 0) return TextFault::kNulByte;
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return TextFault::kTooDeep;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::nullopt;
}

std::optional<nlohmann::json> parse_json_text(std::string_view text, std::size_t max_depth) {
  if (check_json_text(text, max_depth)) return std::nullopt;
  nlohmann::json value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

bool is_nested_deeper_than(const nlohmann::json& value, std::size_t max_depth) {
  struct Open {
    const nlohmann::json* container;
    std::size_t depth;
  };
  std::vector<Open> pending;
  if (value.is_structured()) pending.push_back({&value, 1});
  while (!pending.empty()) {
    const Open open = pending.back();
    pending.pop_back();
    if (open.depth > max_depth) return true;
    for (const nlohmann::json& member : *open.container) {
      if (member.is_structured()) pending.push_back({&member, open.depth + 1});
    }
  }
  return false;
}

}  // namespace zorv::json
