// Small option readers that several share-link handlers share.
#pragma once

#include <array>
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

// The same membership read from the constant lists in place, for handlers on the server-list
// path, where building a set per link shows in profiles. The lists must outlive it.
class KnownKeyLists {
 public:
  explicit KnownKeyLists(std::initializer_list<KeyList> lists);
  // Takes one name out again (a name of one of the lists).
  void exclude(std::string_view key);
  bool contains(std::string_view key) const;

 private:
  std::array<KeyList, 6> lists_{};
  std::size_t list_count_ = 0;
  std::array<std::string_view, 8> excluded_{};
  std::size_t excluded_count_ = 0;
};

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
