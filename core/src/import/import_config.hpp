// The one entry of the configuration import: pasted text, a file's text with its name, or a
// scanned link becomes one ConfigPayload with its preview, or an import error.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "import/import_preview.hpp"

namespace zorv::importer {

// Larger inputs are refused before anything else looks at them (counted in scalar values).
inline constexpr std::size_t kMaxImportScalars = 65536;

// Where an input goes, decided by content (and the file name's ending) alone.
enum class ImportRoute {
  kWireguardFile,
  kOpenvpnProfile,
  kShadowsocksLink,
  kVmessLink,
  kAmneziaLink,
  kVlessLink,
  kTrojanLink,
  kTuicLink,
  kHysteria2Link,
};

struct ClassifiedInput {
  ImportRoute route = ImportRoute::kVlessLink;
  // The trimmed text (byte-order mark dropped) for files, the single trimmed line for links;
  // a view into the caller's text.
  std::string_view input;
};

// The classification half of import_config: size, byte-order mark, trim, file signs, one entry,
// scheme. Refusals (EMPTY, TOO_LARGE, MULTIPLE_ENTRIES, ...) come from here.
ImportResultOf<ClassifiedInput> classify_import_input(std::string_view text, std::optional<std::string_view> file_name);

// Pure and re-entrant; never throws. The file name is only used for its ending and for naming.
ImportResult import_config(std::string_view text, std::optional<std::string_view> file_name = std::nullopt);

}  // namespace zorv::importer
