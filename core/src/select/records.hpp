// The stored configuration record and its enumerations, shared by the store, the engine and
// server selection. Plain data: the store file's reading and writing live with the store.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "import/protocol.hpp"

namespace zorv {

// Who provides a configuration. Only ZORV_MANAGED records with a location make up locations.
enum class RecordOrigin { kZorvManaged, kUserImported };
inline constexpr std::array<RecordOrigin, 2> kAllRecordOrigins = {RecordOrigin::kZorvManaged,
                                                                  RecordOrigin::kUserImported};

// Who manages a record; written back as read, no decision rests on it.
enum class ManagementPolicy { kServerManaged, kLocalManaged };
inline constexpr std::array<ManagementPolicy, 2> kAllManagementPolicies = {ManagementPolicy::kServerManaged,
                                                                           ManagementPolicy::kLocalManaged};

// Whether the engine may pick a record by itself.
enum class RecordSelectionPolicy { kAuto, kManualOnly, kDisabled };
inline constexpr std::array<RecordSelectionPolicy, 3> kAllRecordSelectionPolicies = {
    RecordSelectionPolicy::kAuto, RecordSelectionPolicy::kManualOnly, RecordSelectionPolicy::kDisabled};

// Whether a configuration may be used at all; only ACTIVE records are candidates.
enum class RecordStatus { kActive, kExpired, kRevoked, kInvalid, kDisabled };
inline constexpr std::array<RecordStatus, 5> kAllRecordStatuses = {RecordStatus::kActive, RecordStatus::kExpired,
                                                                   RecordStatus::kRevoked, RecordStatus::kInvalid,
                                                                   RecordStatus::kDisabled};

// How the user brought a configuration in.
enum class ImportSource { kFile, kClipboard, kQr, kUri, kManual };
inline constexpr std::array<ImportSource, 5> kAllImportSources = {
    ImportSource::kFile, ImportSource::kClipboard, ImportSource::kQr, ImportSource::kUri, ImportSource::kManual};

// Names as stored ("ZORV_MANAGED", "SERVER_MANAGED", "MANUAL_ONLY", "ACTIVE", "URI", ...); the
// parsers match exactly, case included, and give none for any other text.
std::string_view record_origin_name(RecordOrigin value);
std::optional<RecordOrigin> parse_record_origin_name(std::string_view name);
std::string_view management_policy_name(ManagementPolicy value);
std::optional<ManagementPolicy> parse_management_policy_name(std::string_view name);
std::string_view record_selection_policy_name(RecordSelectionPolicy value);
std::optional<RecordSelectionPolicy> parse_record_selection_policy_name(std::string_view name);
std::string_view record_status_name(RecordStatus value);
std::optional<RecordStatus> parse_record_status_name(std::string_view name);
std::string_view import_source_name(ImportSource value);
std::optional<ImportSource> parse_import_source_name(std::string_view name);

// One stored connection configuration; fields in the record's declared order (the order of
// writing and of the positional form). Times are Unix milliseconds. Texts are kept exactly as
// read: an empty text is present, distinct from absent. A plain copy is a deep copy.
struct ConfigRecord {
  std::string config_id;
  RecordOrigin origin = RecordOrigin::kUserImported;
  ManagementPolicy management_policy = ManagementPolicy::kLocalManaged;
  Protocol protocol = Protocol::kXray;
  std::string transport;
  std::optional<std::string> location_id;
  std::optional<std::string> country_code;
  std::optional<std::string> city_code;
  std::optional<std::string> node_id;
  std::optional<std::string> node_name;
  std::optional<std::string> server_config_id;
  std::optional<std::uint32_t> revision;
  std::string display_name;
  std::string encrypted_payload;
  std::string payload_format;
  std::optional<std::string> fingerprint;
  RecordSelectionPolicy selection_policy = RecordSelectionPolicy::kManualOnly;
  RecordStatus status = RecordStatus::kActive;
  std::int64_t server_priority = 0;
  std::optional<std::int64_t> received_at;
  std::optional<std::int64_t> expires_at;
  std::optional<std::int64_t> last_used_at;
  std::optional<std::string> invalid_reason;
  std::optional<ImportSource> import_source;
  std::optional<std::string> endpoint_label;
  std::optional<std::string> server_list_id;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;

  friend bool operator==(const ConfigRecord&, const ConfigRecord&) = default;
};

}  // namespace zorv
