// Base64 as share links write it: either alphabet, padding optional, stray low bits accepted.
// Our own decoder on purpose: the common library decoders refuse unpadded or non-canonical input.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorv::importer {

// "-"/"_" read as "+"/"/", trailing "=" dropped; empty input, any other character (white space and
// inner "=" included) or a last group of one character give absent. The result is raw bytes.
std::optional<std::string> decode_base64_lenient(std::string_view text);

}  // namespace zorv::importer
