// Line splitting shared by the file readers.
#pragma once

#include <string_view>
#include <vector>

namespace zorv::importer {

// Splits at LF; a CR right before the LF belongs to the line ending, a lone CR does not end a
// line. Lines are returned as written (not trimmed); a final LF leaves an empty last line.
std::vector<std::string_view> split_text_lines(std::string_view text);

}  // namespace zorv::importer
