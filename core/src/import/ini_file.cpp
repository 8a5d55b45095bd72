/*
 * Reads INI text in one pass into sections that keep file order, then looks keys up in a single
 * section. A repeated header opens a new section, so two [Peer] blocks stay apart. Keys are
 * lower-cased on reading, so lookups must pass lower-case keys.
 */
#include "import/ini_file.hpp"

#include "import/text_lines.hpp"
#include "text.hpp"

namespace zorv::importer {

Result<std::vector<IniSection>, ReaderError> read_ini_sections(std::string_view text) {
  std::vector<IniSection> sections;
  for (std::string_view line : split_text_lines(text)) {
    // The comment goes before the header test, so "[Peer] # home" is still a header.
    line = text::trim(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      sections.push_back({text::to_ascii_lower(text::trim(line.substr(1, line.size() - 2))), {}});
      continue;
    }
    // Splits at the first "=" only, so a base64 value keeps its padding.
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || sections.empty()) return malformed();
    sections.back().entries.push_back(
        {text::to_ascii_lower(text::trim(line.substr(0, eq))), std::string(text::trim(line.substr(eq + 1)))});
  }
  return sections;
}

Result<std::optional<std::string>, ReaderError> ini_single_value(const IniSection& section, std::string_view key) {
  const IniEntry* found = nullptr;
  for (const IniEntry& entry : section.entries) {
    if (entry.key != key) continue;
    // Checked before emptiness, so an empty value followed by "x" is still a duplicate.
    if (found) return malformed(std::string(key));
    found = &entry;
  }
  if (!found || found->value.empty()) return std::optional<std::string>{};
  return std::optional<std::string>{found->value};
}

std::vector<std::string> ini_list_value(const IniSection& section, std::string_view key) {
  std::vector<std::string> items;
  for (const IniEntry& entry : section.entries) {
    if (entry.key != key) continue;
    std::string_view rest = entry.value;
    while (true) {
      const std::size_t comma = rest.find(',');
      const std::string_view piece = text::trim(rest.substr(0, comma));
      if (!piece.empty()) items.emplace_back(piece);
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return items;
}

}  // namespace zorv::importer
