// The refusal of one of the configuration-file readers (INI sections, AmneziaWG parameters,
// OpenVPN syntax and directives). The handlers turn it into the import's error reply; the
// readers stay free of the import entry so that they can be tested and reused alone.
#pragma once

#include <optional>
#include <string>

namespace zorv::importer {

enum class ReaderErrorCode { kUnsupportedOption, kMissingField, kInvalidValue, kMalformed };

struct ReaderError {
  ReaderErrorCode code;
  // Names a directive, block, key or field; never a value that may carry key material.
  std::optional<std::string> detail;

  friend bool operator==(const ReaderError&, const ReaderError&) = default;
};

inline ReaderError unsupported_option(std::string detail) {
  return {ReaderErrorCode::kUnsupportedOption, std::move(detail)};
}
inline ReaderError missing_field(std::string detail) { return {ReaderErrorCode::kMissingField, std::move(detail)}; }
inline ReaderError invalid_value(std::string detail) { return {ReaderErrorCode::kInvalidValue, std::move(detail)}; }
inline ReaderError malformed(std::optional<std::string> detail = std::nullopt) {
  return {ReaderErrorCode::kMalformed, std::move(detail)};
}

}  // namespace zorv::importer
