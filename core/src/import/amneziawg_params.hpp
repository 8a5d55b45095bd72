// AmneziaWG obfuscation parameters: extra keys of a WireGuard [Interface] section.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "import/ini_file.hpp"
#include "import/reader_error.hpp"
#include "result.hpp"

namespace zorv::importer {

// None when the section holds none of the sixteen keys (plain WireGuard); otherwise the
// "amnezia" object, which may be empty (all junk and padding values 0) and still means AmneziaWG.
Result<std::optional<nlohmann::json>, ReaderError> read_amnezia_params(std::span<const IniEntry> entries);

// "n" or "lo-hi" (lo <= hi), unsigned 32-bit decimals with an optional "+".
std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_amnezia_range(std::string_view text);

}  // namespace zorv::importer
