// The pure steps of saving a user's own configuration: the OpenVPN sign-in, the display name and
// the stored record. The engine's save (imported_config_save.hpp) runs them under the store lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "import/import_preview.hpp"
#include "select/records.hpp"

namespace zorv::engine {

inline constexpr std::size_t kMaxImportedNameScalars = 64;
inline constexpr std::string_view kImportedIdPrefix = "imported:";

// Writes the user name (trimmed) and the password (as typed: spaces count) into the OpenVPN
// endpoint object. False when the sign-in is not usable: an empty trimmed user name, no or an
// empty password, another transport, or no object at /config/endpoint; the payload is then unchanged.
bool add_sign_in(importer::ImportPreview& preview, std::optional<std::string_view> username,
                 std::optional<std::string_view> password);

// The user's name without C0 and C1 controls, trimmed and cut to 64 scalar values; when nothing
// is left, the transport's label, a space and the endpoint label (not cut).
std::string imported_display_name(std::string_view name, PayloadTransport transport, std::string_view endpoint_label);

struct ImportedRecordParts {
  std::string fingerprint;
  std::string display_name;
  std::string encrypted_payload;
  ImportSource source = ImportSource::kManual;
  std::int64_t now_ms = 0;
};

// The record as the store keeps a user's import: MANUAL_ONLY, priority 0, no location and no
// list, every time stamp `now_ms`.
ConfigRecord make_imported_record(const importer::ImportPreview& preview, ImportedRecordParts parts);

}  // namespace zorv::engine
