#include "import/handlers.hpp"

namespace zorv::importer {

// Placeholder until the Amnezia import lands: the link is known but not imported yet.
ImportResult import_amnezia_link(std::string_view /*line*/) {
  return import_error(ImportErrorCode::UNSUPPORTED_PROTOCOL, "vpn");
}

}  // namespace zorv::importer
