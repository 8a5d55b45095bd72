// The `source` argument of save_import: one of the five names as a JSON string. The store also
// reads the tagged form {"FILE": null}; as an argument that is refused.
#pragma once

#include <nlohmann/json.hpp>

#include "result.hpp"
#include "select/records.hpp"

namespace zorv::commands {

// The error's detail is the reason the argument error shows.
Result<ImportSource> read_import_source_argument(const nlohmann::json& value);

}  // namespace zorv::commands
