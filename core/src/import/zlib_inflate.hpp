// Bounded zlib inflation for compressed share-link bodies.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zorv::importer {

// Inflates one zlib stream (RFC 1950) that must yield exactly `expected_size` bytes. The output
// never grows past expected_size + 1, so a stream that inflates without end costs no more than
// that. Absent for a damaged or truncated stream, or any other length.
std::optional<std::string> inflate_zlib_exact(std::string_view stream, std::size_t expected_size);

}  // namespace zorv::importer
