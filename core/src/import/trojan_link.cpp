#include "import/handlers.hpp"

namespace zorv::importer {

ImportResult import_trojan_link(const ShareLink& /*link*/) {
  return import_error(ImportErrorCode::UNSUPPORTED_PROTOCOL, "trojan");
}

}  // namespace zorv::importer
