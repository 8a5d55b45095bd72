// The line syntax of an OpenVPN profile: comments, quoting and escapes, directive names and the
// inline blocks. What a directive means is decided elsewhere (openvpn_policy.hpp).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "import/reader_error.hpp"
#include "result.hpp"

namespace zorv::importer {

struct OpenVpnDirective {
  std::string name;               // ASCII-lower-cased, one leading "--" removed
  std::vector<std::string> args;  // as written; a quoted "" gives an empty argument
};

// Block name (lower case) to its text: lines trimmed, joined by "\n", blank ends dropped.
using InlineBlocks = std::map<std::string, std::string, std::less<>>;

struct ProfileLines {
  std::vector<OpenVpnDirective> directives;
  InlineBlocks blocks;
};

// The tokens of one directive line; MALFORMED (no detail) for an open quote or a trailing backslash.
Result<std::vector<std::string>, ReaderError> tokenize_profile_line(std::string_view line);

// Reads the whole profile before anything is applied, so a syntax error anywhere wins.
Result<ProfileLines, ReaderError> read_profile_lines(std::string_view text);

}  // namespace zorv::importer
