/*
 * Puts an object check in front of the store's parser, so JSON of other types gets the parser's
 * own verdict.
 */
#include "commands/import_source_argument.hpp"

#include "store/records_config.hpp"
#include "store/store_error.hpp"

namespace zorv::commands {

Result<ImportSource> read_import_source_argument(const nlohmann::json& value) {
  if (value.is_object()) {
    return Error{store::StoreCode::kInvalidRecord, "invalid type: map, expected a string naming an ImportSource"};
  }
  return store::parse_import_source(value);
}

}  // namespace zorv::commands
