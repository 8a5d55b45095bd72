#include "import/handlers.hpp"

namespace zorv::importer {

// Placeholder until the TUIC import lands: the link is known but not imported yet.
ImportResult import_tuic_link(const ShareLink& /*link*/) {
  return import_error(ImportErrorCode::UNSUPPORTED_PROTOCOL, "tuic");
}

}  // namespace zorv::importer
