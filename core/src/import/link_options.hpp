// Small option readers that several share-link handlers share.
#pragma once

#include <initializer_list>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "import/import_error.hpp"
#include "import/share_link.hpp"

namespace zorv::importer {

// The query keys a handler knows; every other key of the link is reported as ignored.
using KnownKeys = std::set<std::string, std::less<>>;
using KeyList = std::span<const std::string_view>;

// The union of a handler's own list and the shared lists that apply, each name once.
KnownKeys collect_known_params(std::initializer_list<KeyList> lists);

// MISSING_FIELD "sni", for handlers that require a server name.
ImportError missing_sni_error();

// Certificate pinning is refused: a non-blank "pcs" and then "vcn" give UNSUPPORTED_OPTION.
ImportStatus reject_cert_pin_params(const QueryMap& query);

// Absent is false; otherwise true exactly for "true", "yes", "1" (trimmed, any ASCII case).
bool parse_query_flag(std::optional<std::string_view> value);

// Comma-separated names, trimmed, empty items dropped; none left gives absent. Each name is 1 to
// 32 of [A-Za-z0-9-./_], else INVALID_VALUE "alpn". Order and duplicates are kept.
ImportResultOf<std::optional<std::vector<std::string>>> parse_alpn_list(std::optional<std::string_view> value);

}  // namespace zorv::importer
