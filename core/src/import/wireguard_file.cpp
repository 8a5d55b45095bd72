#include "import/handlers.hpp"

namespace zorv::importer {

// Placeholder until the WireGuard/AmneziaWG file import lands: a file format has no scheme, so the
// detail names the format the way the refused "wireguard" scheme does.
ImportResult import_wireguard_file(std::string_view /*text*/, std::optional<std::string_view> /*file_name*/) {
  return import_error(ImportErrorCode::UNSUPPORTED_PROTOCOL, "wireguard");
}

}  // namespace zorv::importer
