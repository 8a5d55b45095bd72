// A reader's refusal as the import's error reply: same code, same detail.
#pragma once

#include "import/import_error.hpp"
#include "import/reader_error.hpp"

namespace zorv::importer {

// Takes the error by value so that its detail can be moved into the reply. The starting value
// MALFORMED holds only if no case matches; a new ReaderErrorCode needs its own case to be reported
// as itself.
inline ImportError to_import_error(ReaderError error) {
  ImportErrorCode code = ImportErrorCode::MALFORMED;
  switch (error.code) {
    case ReaderErrorCode::kUnsupportedOption:
      code = ImportErrorCode::UNSUPPORTED_OPTION;
      break;
    case ReaderErrorCode::kMissingField:
      code = ImportErrorCode::MISSING_FIELD;
      break;
    case ReaderErrorCode::kInvalidValue:
      code = ImportErrorCode::INVALID_VALUE;
      break;
    case ReaderErrorCode::kMalformed:
      code = ImportErrorCode::MALFORMED;
      break;
  }
  return ImportError{code, std::move(error.detail)};
}

}  // namespace zorv::importer
