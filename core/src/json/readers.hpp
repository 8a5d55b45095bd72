// Forgiving typed reads of a JSON value at a key path: a list of object keys applied from the
// outside in ({"server", "host"} reads member "host" of member "server"). Every reader is total:
// any value and any path give a value or absent, never a throw.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace zorv::json {

using Json = nlohmann::json;
using KeyPath = std::initializer_list<std::string_view>;

// The value at the path, or null when a step is not an object or lacks the key.
const Json* find_at_path(const Json& value, KeyPath path);

// A string, trimmed of Unicode White_Space; empty or "null" in any case gives absent.
std::optional<std::string> get_json_str(const Json& value, KeyPath path);

// A JSON integer within i64, or a trimmed decimal text with an optional sign. Floats give absent.
std::optional<std::int64_t> get_json_int(const Json& value, KeyPath path);

// A boolean, or a text: "true", "yes", "1" (trimmed, any case) give true, any other text false.
std::optional<bool> get_json_flag(const Json& value, KeyPath path);

// A non-empty array of strings only, kept as written.
std::optional<std::vector<std::string>> get_json_str_list(const Json& value, KeyPath path);

}  // namespace zorv::json
