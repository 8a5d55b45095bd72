// The refusals of the changes the user makes to their own configurations and server lists, as the
// page reads them.
#pragma once

#include <string_view>
#include <utility>
#include <variant>

#include "import/import_error.hpp"
#include "result.hpp"

namespace zorv::engine {

enum class ConfigChangeCode {
  kCredentialsRequired,
  kAlreadyAdded,
  kStoreFailed,
  kNotFound,
  kNotAListLink,
  kListEmpty,
  kTooManyLists,
};

inline constexpr std::pair<ConfigChangeCode, std::string_view> kConfigChangeCodeTexts[] = {
    {ConfigChangeCode::kCredentialsRequired, "CREDENTIALS_REQUIRED"},
    {ConfigChangeCode::kAlreadyAdded, "ALREADY_ADDED"},
    {ConfigChangeCode::kStoreFailed, "STORE_FAILED"},
    {ConfigChangeCode::kNotFound, "NOT_FOUND"},
    {ConfigChangeCode::kNotAListLink, "NOT_A_LIST_LINK"},
    {ConfigChangeCode::kListEmpty, "LIST_EMPTY"},
    {ConfigChangeCode::kTooManyLists, "TOO_MANY_LISTS"},
};
constexpr std::string_view code_text(ConfigChangeCode code) { return text_in_table(kConfigChangeCodeTexts, code); }

// Why an import was not saved: the text did not import (answered with the kind's mixed-case name,
// "Empty" ... "Malformed") or one of the codes above.
struct ImportSaveRefusal {
  std::variant<importer::ImportErrorCode, ConfigChangeCode> reason;

  friend bool operator==(const ImportSaveRefusal&, const ImportSaveRefusal&) = default;
};

std::string_view refusal_text(const ImportSaveRefusal& refusal);

}  // namespace zorv::engine
