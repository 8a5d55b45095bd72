#include "select/records.hpp"

#include <cstddef>

namespace zorv {
namespace {

constexpr std::array<std::string_view, 2> kOriginNames = {"ZORV_MANAGED", "USER_IMPORTED"};
constexpr std::array<std::string_view, 2> kManagementNames = {"SERVER_MANAGED", "LOCAL_MANAGED"};
constexpr std::array<std::string_view, 3> kSelectionPolicyNames = {"AUTO", "MANUAL_ONLY", "DISABLED"};
constexpr std::array<std::string_view, 5> kStatusNames = {"ACTIVE", "EXPIRED", "REVOKED", "INVALID", "DISABLED"};
constexpr std::array<std::string_view, 5> kImportSourceNames = {"FILE", "CLIPBOARD", "QR", "URI", "MANUAL"};

template <class Enum, std::size_t N>
std::optional<Enum> find_name(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == name) return static_cast<Enum>(i);
  }
  return std::nullopt;
}

}  // namespace

std::string_view record_origin_name(RecordOrigin value) { return kOriginNames.at(static_cast<std::size_t>(value)); }
std::optional<RecordOrigin> parse_record_origin_name(std::string_view name) {
  return find_name<RecordOrigin>(kOriginNames, name);
}

std::string_view management_policy_name(ManagementPolicy value) {
  return kManagementNames.at(static_cast<std::size_t>(value));
}
std::optional<ManagementPolicy> parse_management_policy_name(std::string_view name) {
  return find_name<ManagementPolicy>(kManagementNames, name);
}

std::string_view record_selection_policy_name(RecordSelectionPolicy value) {
  return kSelectionPolicyNames.at(static_cast<std::size_t>(value));
}
std::optional<RecordSelectionPolicy> parse_record_selection_policy_name(std::string_view name) {
  return find_name<RecordSelectionPolicy>(kSelectionPolicyNames, name);
}

std::string_view record_status_name(RecordStatus value) { return kStatusNames.at(static_cast<std::size_t>(value)); }
std::optional<RecordStatus> parse_record_status_name(std::string_view name) {
  return find_name<RecordStatus>(kStatusNames, name);
}

std::string_view import_source_name(ImportSource value) {
  return kImportSourceNames.at(static_cast<std::size_t>(value));
}
std::optional<ImportSource> parse_import_source_name(std::string_view name) {
  return find_name<ImportSource>(kImportSourceNames, name);
}

}  // namespace zorv
