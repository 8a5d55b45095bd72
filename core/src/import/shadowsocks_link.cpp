#include "import/handlers.hpp"

namespace zorv::importer {

// Placeholder until the Shadowsocks import lands: the link is known but not imported yet.
ImportResult import_shadowsocks_link(std::string_view /*line*/) {
  return import_error(ImportErrorCode::UNSUPPORTED_PROTOCOL, "ss");
}

}  // namespace zorv::importer
