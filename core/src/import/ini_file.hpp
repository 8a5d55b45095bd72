// The INI form of WireGuard configuration files: sections of key = value lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/reader_error.hpp"
#include "result.hpp"

namespace zorv::importer {

struct IniEntry {
  std::string key;    // trimmed, ASCII-lower-cased; may be empty ("= x")
  std::string value;  // trimmed, case kept
};

struct IniSection {
  std::string name;  // between the brackets, trimmed, ASCII-lower-cased
  std::vector<IniEntry> entries;
};

// Every line is read before any section check, so a MALFORMED line (no "=", or a key before the
// first section; no detail) wins over problems found later. "#" starts a comment anywhere in a
// line; ";" does not.
Result<std::vector<IniSection>, ReaderError> read_ini_sections(std::string_view text);

// Absent when the key is missing or its one value is empty; a key given twice (empty or not) is
// MALFORMED with the lower-case key as detail.
Result<std::optional<std::string>, ReaderError> ini_single_value(const IniSection& section, std::string_view key);

// Every entry of the key in file order, each split at "," with pieces trimmed and empty ones dropped.
std::vector<std::string> ini_list_value(const IniSection& section, std::string_view key);

}  // namespace zorv::importer
