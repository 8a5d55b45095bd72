#include "import/handlers.hpp"

namespace zorv::importer {

// Placeholder until the OpenVPN profile import lands: a file format has no scheme, so the detail
// names the format.
ImportResult import_openvpn_profile(std::string_view /*text*/, std::optional<std::string_view> /*file_name*/) {
  return import_error(ImportErrorCode::UNSUPPORTED_PROTOCOL, "openvpn");
}

}  // namespace zorv::importer
