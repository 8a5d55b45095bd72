#include "import/amneziawg_params.hpp"

#include <array>
#include <map>

#include "import/decimal_text.hpp"
#include "text.hpp"

namespace zorv::importer {
namespace {

enum class ValueKind { kCount, kRange, kTag };

struct ParamSpec {
  std::string_view key;
  ValueKind kind;
  std::uint64_t max;  // for kCount
};

// In the order the object's members are written: junk packets, padding sizes, header types,
// then the special junk packets.
constexpr std::array<ParamSpec, 16> kParams = {{
    {"jc", ValueKind::kCount, 128},
    {"jmin", ValueKind::kCount, 1280},
    {"jmax", ValueKind::kCount, 1280},
    {"s1", ValueKind::kCount, 1280},
    {"s2", ValueKind::kCount, 1280},
    {"s3", ValueKind::kCount, 1280},
    {"s4", ValueKind::kCount, 1280},
    {"h1", ValueKind::kRange, 0},
    {"h2", ValueKind::kRange, 0},
    {"h3", ValueKind::kRange, 0},
    {"h4", ValueKind::kRange, 0},
    {"i1", ValueKind::kTag, 0},
    {"i2", ValueKind::kTag, 0},
    {"i3", ValueKind::kTag, 0},
    {"i4", ValueKind::kTag, 0},
    {"i5", ValueKind::kTag, 0},
}};

const ParamSpec* find_param(std::string_view key) {
  for (const ParamSpec& spec : kParams) {
    if (spec.key == key) return &spec;
  }
  return nullptr;
}

std::string capitalised(std::string_view key) {
  std::string out(key);
  out[0] = text::to_ascii_upper(out[0]);
  return out;
}

bool value_fits(const ParamSpec& spec, std::string_view value) {
  switch (spec.kind) {
    case ValueKind::kCount:
      return parse_unsigned_decimal(value, spec.max).has_value();
    case ValueKind::kRange:
      return parse_amnezia_range(value).has_value();
    case ValueKind::kTag:
      return value.size() >= 2 && value.front() == '<' && value.back() == '>';
  }
  return false;
}

}  // namespace

std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_amnezia_range(std::string_view text) {
  const std::size_t dash = text.find('-');
  const auto lo = parse_unsigned_decimal(text.substr(0, dash), kMaxU32);
  if (!lo) return std::nullopt;
  if (dash == std::string_view::npos)
    return std::pair{static_cast<std::uint32_t>(*lo), static_cast<std::uint32_t>(*lo)};
  const std::string_view rest = text.substr(dash + 1);
  if (rest.find('-') != std::string_view::npos) return std::nullopt;
  const auto hi = parse_unsigned_decimal(rest, kMaxU32);
  if (!hi || *hi < *lo) return std::nullopt;
  return std::pair{static_cast<std::uint32_t>(*lo), static_cast<std::uint32_t>(*hi)};
}

Result<std::optional<nlohmann::json>, ReaderError> read_amnezia_params(std::span<const IniEntry> entries) {
  std::map<std::string_view, std::string_view> given;
  for (const IniEntry& entry : entries) {
    const ParamSpec* spec = find_param(entry.key);
    if (!spec) continue;
    if (given.contains(spec->key)) return malformed(text::to_ascii_upper(spec->key));
    if (!value_fits(*spec, entry.value)) return invalid_value(capitalised(spec->key));
    given.emplace(spec->key, entry.value);
  }
  if (given.empty()) return std::optional<nlohmann::json>{};

  const auto count = [&](std::string_view key) -> std::uint64_t {
    const auto it = given.find(key);
    return it == given.end() ? 0 : *parse_unsigned_decimal(it->second, kMaxU32);
  };
  if (count("jc") != 0) {
    if (count("jmax") == 0) return missing_field("Jmax");
    if (count("jmax") < count("jmin")) return invalid_value("Jmax");
  }

  // Headers left out keep the standard WireGuard message types 1 to 4.
  std::array<std::pair<std::uint32_t, std::uint32_t>, 4> headers = {{{1, 1}, {2, 2}, {3, 3}, {4, 4}}};
  for (std::size_t i = 0; i < headers.size(); ++i) {
    const std::string key = "h" + std::to_string(i + 1);
    if (const auto it = given.find(key); it != given.end()) headers[i] = *parse_amnezia_range(it->second);
  }
  for (std::size_t a = 0; a < headers.size(); ++a) {
    for (std::size_t b = a + 1; b < headers.size(); ++b) {
      const bool apart = headers[a].second < headers[b].first || headers[b].second < headers[a].first;
      if (!apart) return invalid_value("H" + std::to_string(a + 1) + "/H" + std::to_string(b + 1));
    }
  }

  nlohmann::json object = nlohmann::json::object();
  for (const ParamSpec& spec : kParams) {
    const auto it = given.find(spec.key);
    if (it == given.end()) continue;
    if (spec.kind == ValueKind::kCount) {
      if (const std::uint64_t n = count(spec.key); n != 0) object[std::string(spec.key)] = n;
    } else {
      object[std::string(spec.key)] = std::string(it->second);
    }
  }
  return std::optional<nlohmann::json>{std::move(object)};
}

}  // namespace zorv::importer
