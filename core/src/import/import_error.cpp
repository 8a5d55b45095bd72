/*
 * Translates import error codes to and from their names and writes an error as JSON for the page.
 * Both name tables are indexed by the numeric value of the code, so their order has to follow the
 * enum. The name functions go through index_of, which keeps the lookup inside the tables, and the
 * JSON writer takes its code text from the same lookup.
 */
#include "import/import_error.hpp"

#include <array>

namespace zorv::importer {
namespace {

// Position is the code's value: entry 5 is UNSUPPORTED_PROTOCOL, which is 5 in the enum. A new
// code needs an entry at its own position in both tables.
constexpr std::array<std::string_view, 10> kCodeNames = {"EMPTY",
                                                         "TOO_LARGE",
                                                         "UNRECOGNIZED_FORMAT",
                                                         "MULTIPLE_ENTRIES",
                                                         "SUBSCRIPTION_NOT_SUPPORTED",
                                                         "UNSUPPORTED_PROTOCOL",
                                                         "UNSUPPORTED_OPTION",
                                                         "MISSING_FIELD",
                                                         "INVALID_VALUE",
                                                         "MALFORMED"};

// index_of checks against the size of kCodeNames alone, so this table must have the same length.
constexpr std::array<std::string_view, 10> kKindNames = {"Empty",
                                                         "TooLarge",
                                                         "UnrecognizedFormat",
                                                         "MultipleEntries",
                                                         "SubscriptionNotSupported",
                                                         "UnsupportedProtocol",
                                                         "UnsupportedOption",
                                                         "MissingField",
                                                         "InvalidValue",
                                                         "Malformed"};

std::size_t index_of(ImportErrorCode code) {
  const auto i = static_cast<std::size_t>(code);
  // An out-of-range value can only come from a cast; name it as the catch-all code.
  return i < kCodeNames.size() ? i : static_cast<std::size_t>(ImportErrorCode::MALFORMED);
}

}  // namespace

std::string_view import_error_code_name(ImportErrorCode code) { return kCodeNames[index_of(code)]; }

std::string_view import_error_kind_name(ImportErrorCode code) { return kKindNames[index_of(code)]; }

std::optional<ImportErrorCode> parse_import_error_code_name(std::string_view name) {
  for (std::size_t i = 0; i < kCodeNames.size(); ++i) {
    // The cast is valid because the position in the table equals the enum value.
    if (kCodeNames[i] == name) return static_cast<ImportErrorCode>(i);
  }
  return std::nullopt;
}

// ordered_json keeps insertion order, so "error" is written before "detail".
nlohmann::ordered_json import_error_page_json(const ImportError& error) {
  nlohmann::ordered_json out;
  out["error"] = std::string(import_error_code_name(error.code));
  if (error.detail) {
    out["detail"] = *error.detail;
  } else {
    // The key is written even without a detail, so the object has the same two keys in either
    // case.
    out["detail"] = nullptr;
  }
  return out;
}

}  // namespace zorv::importer
