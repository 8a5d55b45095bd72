// A share link taken apart: scheme "://" user information "@" host ":" port "?" query "#" fragment.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "import/import_error.hpp"

namespace zorv::importer {

// Query parameters: keys decoded, trimmed and ASCII-lower-cased; values decoded, case kept.
// std::string compares bytes as unsigned char, so iteration is in ascending byte order.
using QueryMap = std::map<std::string, std::string, std::less<>>;

struct ShareLink {
  std::string host;                      // as written; an IPv6 literal without its brackets
  std::optional<std::string> user_info;  // before the last "@", percent-decoded
  std::optional<std::string> port_text;  // after the host's ":", as written; absent when empty
  std::optional<std::uint16_t> port;     // only when port_text is all digits (then 1 to 65535)
  std::optional<std::string> fragment;   // after the first "#", decoded; present-but-empty is kept
  QueryMap query;
};

// Takes the whole link line, scheme included. Failures, in this order: characters (MALFORMED),
// fragment decoding, user information decoding, host, port, query decoding.
ImportResultOf<ShareLink> split_share_link(std::string_view link);

// "%XX" escapes (either case) to bytes; "+" stays "+". A bad escape or a result that is not
// UTF-8 is MALFORMED with no detail. A text without "%" comes back unchanged.
ImportResultOf<std::string> percent_decode_component(std::string_view component);

// The value of a query key, absent when the key is not there.
std::optional<std::string_view> query_value(const QueryMap& query, std::string_view key);
// The value ASCII-lower-cased; the empty text when the key is absent.
std::string query_value_lowered(const QueryMap& query, std::string_view key);
// Present with a value of non-zero length (a value of spaces counts).
bool has_non_empty(const QueryMap& query, std::string_view key);
// Present with a value that is not empty after trimming white space.
bool has_non_blank(const QueryMap& query, std::string_view key);

}  // namespace zorv::importer
