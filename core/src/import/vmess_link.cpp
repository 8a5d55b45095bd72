#include "import/handlers.hpp"

namespace zorv::importer {

// Placeholder until the VMess import lands: the link is known but not imported yet.
ImportResult import_vmess_link(std::string_view /*line*/) {
  return import_error(ImportErrorCode::UNSUPPORTED_PROTOCOL, "vmess");
}

}  // namespace zorv::importer
