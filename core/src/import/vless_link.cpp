#include "import/handlers.hpp"

namespace zorv::importer {

ImportResult import_vless_link(const ShareLink& /*link*/) {
  return import_error(ImportErrorCode::UNSUPPORTED_PROTOCOL, "vless");
}

}  // namespace zorv::importer
