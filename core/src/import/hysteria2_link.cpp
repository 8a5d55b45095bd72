#include "import/handlers.hpp"

namespace zorv::importer {

// Placeholder until the Hysteria2 import lands. The split link no longer carries its scheme, so
// both "hysteria2" and "hy2" links are answered with the long name.
ImportResult import_hysteria2_link(const ShareLink& /*link*/) {
  return import_error(ImportErrorCode::UNSUPPORTED_PROTOCOL, "hysteria2");
}

}  // namespace zorv::importer
