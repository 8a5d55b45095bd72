// Host checks shared by the share-link handlers.
#pragma once

#include <string_view>

#include "import/import_error.hpp"

namespace zorv::importer {

// Four dot-separated decimal parts of 1 to 3 digits, no leading zero (except "0"), each <= 255.
bool is_dotted_ipv4(std::string_view text);
// 2 to 45 bytes, at least two ":", only hexadecimal digits, "." and ":".
bool is_ipv6_like(std::string_view text);
// An IPv4 literal, an IPv6-like literal, or a DNS name of 1 to 253 bytes (one final "." ignored)
// whose labels are 1 to 63 of [A-Za-z0-9_-], not beginning with "-".
bool is_valid_host(std::string_view text);

// INVALID_VALUE with the caller's parameter name when is_valid_host says no.
ImportStatus require_valid_host(std::string_view value, std::string_view param_name);

}  // namespace zorv::importer
