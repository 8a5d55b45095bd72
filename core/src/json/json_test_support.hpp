// Test-only helpers shared by the JSON readers' tests.
#pragma once

#include <cstddef>
#include <string>

namespace zorv::json::testing {

// Arrays nested `depth` deep: "[[[]]]" for 3.
inline std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

}  // namespace zorv::json::testing
