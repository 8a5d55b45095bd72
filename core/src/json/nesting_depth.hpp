// nlohmann's DOM parser recurses without a limit, so untrusted text is measured before it is parsed.
#pragma once

#include <cstddef>
#include <string_view>

namespace zorv::json {

// The deepest nesting of arrays and objects, brackets inside string literals not counted. Exact for
// valid JSON; for anything else the parser fails whatever this says.
std::size_t max_nesting_depth(std::string_view text);

}  // namespace zorv::json
