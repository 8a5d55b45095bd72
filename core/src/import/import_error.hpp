// The refusal record of the configuration import: a numeric code and an optional detail that
// names the first option or field that failed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "result.hpp"

namespace zorv::importer {

// The numeric values are fixed (0 to 9): the page and the store know the codes by these.
enum class ImportErrorCode : std::uint8_t {
  EMPTY = 0,
  TOO_LARGE = 1,
  UNRECOGNIZED_FORMAT = 2,
  MULTIPLE_ENTRIES = 3,
  SUBSCRIPTION_NOT_SUPPORTED = 4,
  UNSUPPORTED_PROTOCOL = 5,
  UNSUPPORTED_OPTION = 6,
  MISSING_FIELD = 7,
  INVALID_VALUE = 8,
  MALFORMED = 9,
};

// "UNSUPPORTED_OPTION": what the preview command writes as "error".
std::string_view import_error_code_name(ImportErrorCode code);
// "UnsupportedOption": the kind as plain text, which the saving of an import answers alone.
std::string_view import_error_kind_name(ImportErrorCode code);
// Exact match of one of the ten upper-case names.
std::optional<ImportErrorCode> parse_import_error_code_name(std::string_view name);

struct ImportError {
  ImportErrorCode code = ImportErrorCode::MALFORMED;
  std::optional<std::string> detail;

  friend bool operator==(const ImportError&, const ImportError&) = default;
};
// The name the page-facing code uses for the same record.
using ImportErrorReply = ImportError;

inline ImportError import_error(ImportErrorCode code) { return ImportError{code, std::nullopt}; }
inline ImportError import_error(ImportErrorCode code, std::string detail) {
  return ImportError{code, std::move(detail)};
}

template <class T>
using ImportResultOf = Result<T, ImportError>;
using ImportStatus = Result<void, ImportError>;

// {"error": "<CODE>", "detail": text or null}, for the page.
nlohmann::ordered_json import_error_page_json(const ImportError& error);

}  // namespace zorv::importer
