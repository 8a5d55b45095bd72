/*
 * Reads the options that share links have in common and answers which query keys a handler knows.
 * The known keys come in two forms with the same contains() question: a set built by
 * collect_known_params, and KnownKeyLists, which searches the lists it was given and can hide
 * single keys.
 */
#include "import/link_options.hpp"

#include "text.hpp"

namespace zorv::importer {
namespace {

bool is_alpn_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '/' || c == '_';
}

bool is_alpn_name(std::string_view name) {
  if (name.empty() || name.size() > 32) return false;
  for (char c : name) {
    if (!is_alpn_char(c)) return false;
  }
  return true;
}

}  // namespace

KnownKeys collect_known_params(std::initializer_list<KeyList> lists) {
  KnownKeys keys;
  for (const KeyList& list : lists) {
    for (std::string_view key : list) keys.emplace(key);
  }
  return keys;
}

KnownKeyLists::KnownKeyLists(std::initializer_list<KeyList> lists) {
  for (const KeyList& list : lists) {
    if (list_count_ < lists_.size()) lists_[list_count_++] = list;
  }
}

void KnownKeyLists::exclude(std::string_view key) {
  if (excluded_count_ < excluded_.size()) excluded_[excluded_count_++] = key;
}

bool KnownKeyLists::contains(std::string_view key) const {
  // Exclusions are checked first, so an excluded key stays unknown even when several lists name
  // it.
  for (std::size_t i = 0; i < excluded_count_; ++i) {
    if (excluded_[i] == key) return false;
  }
  for (std::size_t i = 0; i < list_count_; ++i) {
    for (std::string_view known : lists_[i]) {
      if (known == key) return true;
    }
  }
  return false;
}

ImportError missing_sni_error() { return import_error(ImportErrorCode::MISSING_FIELD, "sni"); }

ImportStatus reject_cert_pin_params(const QueryMap& query) {
  // The order decides which key the error names when both are set; blank values pass as if absent.
  for (std::string_view key : {"pcs", "vcn"}) {
    if (has_non_blank(query, key)) return import_error(ImportErrorCode::UNSUPPORTED_OPTION, std::string(key));
  }
  return {};
}

bool parse_query_flag(std::optional<std::string_view> value) {
  if (!value) return false;
  const std::string lowered = text::to_ascii_lower(text::trim(*value));
  return lowered == "true" || lowered == "yes" || lowered == "1";
}

// Absent and effectively empty values both give no list, so a returned list has at least one name.
// One bad name refuses the whole value.
ImportResultOf<std::optional<std::vector<std::string>>> parse_alpn_list(std::optional<std::string_view> value) {
  using Out = std::optional<std::vector<std::string>>;
  if (!value) return Out{};
  std::vector<std::string> names;
  std::size_t start = 0;
  // The bound includes the size so that the text after a last comma is visited too. For "h2,"
  // start goes 0, 3, 4: the item at 3 is empty and skipped, and 4 ends the loop.
  while (start <= value->size()) {
    const std::size_t comma = value->find(',', start);
    const std::size_t end = comma == std::string_view::npos ? value->size() : comma;
    const std::string_view item = text::trim(value->substr(start, end - start));
    start = end + 1;
    if (item.empty()) continue;
    if (!is_alpn_name(item)) return import_error(ImportErrorCode::INVALID_VALUE, "alpn");
    names.emplace_back(item);
  }
  if (names.empty()) return Out{};
  return Out{std::move(names)};
}

}  // namespace zorv::importer
