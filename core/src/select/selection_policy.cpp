#include "select/selection_policy.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "json/strict_json.hpp"
#include "select/record_fields.hpp"
#include "text.hpp"

namespace zorv::selection {
namespace {

using Json = nlohmann::json;

constexpr std::array<std::string_view, 4> kPolicyKeys = {"schemaVersion", "generatedAt", "expiresAt", "nodes"};
constexpr std::array<std::string_view, 8> kNodeKeys = {"name",           "titles", "groupKey", "eligible",
                                                       "baselineWeight", "weight", "busy",     "measuredAt"};
constexpr std::array<std::string_view, 8> kHintKeys = {"schemaVersion", "generatedAt",  "expiresAt",   "network",
                                                       "country",       "quietNetwork", "deviceFloor", "nodes"};
constexpr std::array<std::string_view, 6> kRowKeys = {"node",    "transport",      "devices",
                                                      "okShare", "noTrafficShare", "connectMs"};

// Typed field reads: a missing field (nullptr) takes the default where there is one; a present
// value must have the field's JSON type exactly.
template <class T>
bool read_or(const Json* field, T& out, bool (*convert)(const Json&, T&)) {
  return field == nullptr || convert(*field, out);
}

template <class T>
bool read_required(const Json* field, T& out, bool (*convert)(const Json&, T&)) {
  return field != nullptr && convert(*field, out);
}

template <class T>
bool read_nullable(const Json* field, std::optional<T>& out, bool (*convert)(const Json&, T&)) {
  if (field == nullptr || field->is_null()) return true;
  T value{};
  if (!convert(*field, value)) return false;
  out = std::move(value);
  return true;
}

bool as_text(const Json& j, std::string& out) {
  if (!j.is_string()) return false;
  out = j.get<std::string>();
  return true;
}

bool as_number(const Json& j, double& out) {
  if (!j.is_number()) return false;
  out = j.get<double>();
  return true;
}

bool as_bool(const Json& j, bool& out) {
  if (!j.is_boolean()) return false;
  out = j.get<bool>();
  return true;
}

// A JSON integer (no fraction, no exponent) within i64.
bool as_int64(const Json& j, std::int64_t& out) {
  if (j.is_number_unsigned()) {
    const auto v = j.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
    out = static_cast<std::int64_t>(v);
    return true;
  }
  if (!j.is_number_integer()) return false;
  out = j.get<std::int64_t>();
  return true;
}

bool as_int32(const Json& j, std::int32_t& out) {
  std::int64_t v = 0;
  if (!as_int64(j, v) || v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
    return false;
  }
  out = static_cast<std::int32_t>(v);
  return true;
}

bool as_text_list(const Json& j, std::vector<std::string>& out) {
  if (!j.is_array()) return false;
  for (const Json& item : j) {
    if (!item.is_string()) return false;
    out.push_back(item.get<std::string>());
  }
  return true;
}

bool as_policy_node(const Json& j, PolicyNode& node) {
  const auto f = record_fields(j, kNodeKeys);
  return f && read_required((*f)[0], node.name, as_text) && read_or((*f)[1], node.titles, as_text_list) &&
         read_nullable((*f)[2], node.group_key, as_text) && read_required((*f)[3], node.eligible, as_bool) &&
         read_or((*f)[4], node.baseline_weight, as_number) && read_or((*f)[5], node.weight, as_number) &&
         read_or((*f)[6], node.busy, as_bool) && read_nullable((*f)[7], node.measured_at, as_number);
}

bool as_hint_row(const Json& j, HintRow& row) {
  const auto f = record_fields(j, kRowKeys);
  return f && read_required((*f)[0], row.node, as_text) && read_required((*f)[1], row.transport, as_text) &&
         read_or((*f)[2], row.devices, as_int64) && read_required((*f)[3], row.ok_share, as_number) &&
         read_or((*f)[4], row.no_traffic_share, as_number) && read_nullable((*f)[5], row.connect_ms, as_int64);
}

template <class T>
bool as_list_of(const Json& j, std::vector<T>& out, bool (*convert)(const Json&, T&)) {
  if (!j.is_array()) return false;
  out.reserve(j.size());
  for (const Json& item : j) {
    T value{};
    if (!convert(item, value)) return false;
    out.push_back(std::move(value));
  }
  return true;
}

bool as_node_list(const Json& j, std::vector<PolicyNode>& out) { return as_list_of(j, out, as_policy_node); }
bool as_row_list(const Json& j, std::vector<HintRow>& out) { return as_list_of(j, out, as_hint_row); }

// Written so that NaN fails every range.
bool within(double v, double low, double high) { return v >= low && v <= high; }

bool scalars_within(std::string_view s, std::size_t low, std::size_t high) {
  const std::size_t n = text::count_scalars(s);
  return n >= low && n <= high;
}

// generatedAt <= now + 60000 in floating point, and expiresAt > generatedAt.
bool times_valid(double generated_at, double expires_at, std::int64_t now_ms) {
  return generated_at <= static_cast<double>(now_ms) + kFutureToleranceMs && expires_at > generated_at;
}

bool node_valid(const PolicyNode& node) {
  if (!scalars_within(node.name, 1, 100)) return false;
  if (node.titles.size() > 20) return false;
  for (const std::string& title : node.titles) {
    if (!scalars_within(title, 0, 150)) return false;
  }
  return node.baseline_weight > 0.0 && std::isfinite(node.baseline_weight) && node.baseline_weight <= 1000.0 &&
         std::isfinite(node.weight) && within(node.weight, 0.05, 1.0);
}

bool row_valid(const HintRow& row) {
  return scalars_within(row.node, 1, 100) && scalars_within(row.transport, 1, 32) && row.devices >= 1 &&
         row.devices <= 1'000'000 && within(row.ok_share, 0.0, 1.0) && within(row.no_traffic_share, 0.0, 1.0) &&
         (!row.connect_ms || (*row.connect_ms >= 0 && *row.connect_ms <= 600'000));
}

}  // namespace

std::optional<SelectionPolicy> read_selection_policy(std::string_view text, std::int64_t now_ms) {
  if (text.size() > kMaxPolicyBytes) return std::nullopt;
  const auto doc = json::parse_strict_json(text);
  if (!doc) return std::nullopt;
  const auto f = record_fields(*doc, kPolicyKeys);
  SelectionPolicy policy;
  if (!f || !read_required((*f)[0], policy.schema_version, as_int32) ||
      !read_required((*f)[1], policy.generated_at, as_number) ||
      !read_required((*f)[2], policy.expires_at, as_number) || !read_required((*f)[3], policy.nodes, as_node_list)) {
    return std::nullopt;
  }

  if (policy.schema_version != 1 || policy.nodes.size() > kMaxPolicyNodes) return std::nullopt;
  std::unordered_set<std::string_view> names;
  for (const PolicyNode& node : policy.nodes) {
    if (!names.insert(node.name).second) return std::nullopt;
  }
  if (!times_valid(policy.generated_at, policy.expires_at, now_ms)) return std::nullopt;
  for (const PolicyNode& node : policy.nodes) {
    if (!node_valid(node)) return std::nullopt;
  }
  return policy;
}

bool is_policy_time_valid(const SelectionPolicy& policy, std::int64_t now_ms) {
  return times_valid(policy.generated_at, policy.expires_at, now_ms);
}

std::optional<SelectionHint> read_selection_hint(std::string_view text, std::string_view network, std::int64_t now_ms) {
  if (text.size() > kMaxHintBytes) return std::nullopt;
  const auto doc = json::parse_strict_json(text);
  if (!doc) return std::nullopt;
  const auto f = record_fields(*doc, kHintKeys);
  SelectionHint hint;
  if (!f || !read_required((*f)[0], hint.schema_version, as_int32) ||
      !read_required((*f)[1], hint.generated_at, as_number) || !read_required((*f)[2], hint.expires_at, as_number) ||
      !read_required((*f)[3], hint.network, as_text) || !read_or((*f)[4], hint.country, as_text) ||
      !read_or((*f)[5], hint.quiet_network, as_bool) || !read_or((*f)[6], hint.device_floor, as_int64) ||
      !read_required((*f)[7], hint.nodes, as_row_list)) {
    return std::nullopt;
  }

  if (hint.schema_version != 1) return std::nullopt;
  // Same byte length and ASCII case-fold only: no Unicode folding can make two kinds match.
  if (hint.network.size() != network.size() || !text::equals_ascii_ci(hint.network, network)) return std::nullopt;
  if (hint.nodes.size() > kMaxHintRows) return std::nullopt;
  if (!times_valid(hint.generated_at, hint.expires_at, now_ms)) return std::nullopt;
  for (const HintRow& row : hint.nodes) {
    if (!row_valid(row)) return std::nullopt;
  }
  return hint;
}

namespace {

std::optional<std::string> compact_text(const nlohmann::json& value) {
  try {
    return value.dump();
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;  // a string that is not UTF-8
  }
}

}  // namespace

std::optional<SelectionPolicy> read_stored_selection_policy(const nlohmann::json& stored, std::int64_t now_ms) {
  const auto text = compact_text(stored);
  return text ? read_selection_policy(*text, now_ms) : std::nullopt;
}

std::optional<SelectionHint> read_stored_selection_hint(const nlohmann::json& stored, std::string_view network,
                                                        std::int64_t now_ms) {
  const auto text = compact_text(stored);
  return text ? read_selection_hint(*text, network, now_ms) : std::nullopt;
}

}  // namespace zorv::selection
