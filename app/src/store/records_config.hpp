// The store forms of the stored configuration record and its enumerations (the plain records
// live in core, where server selection uses them).
#pragma once

#include <array>
#include <string_view>

#include <nlohmann/json.hpp>

#include "import/protocol.hpp"
#include "result.hpp"
#include "select/records.hpp"
#include "store/store_codec.hpp"

namespace zorv::store {

template <>
struct EnumTexts<Protocol> {
  static constexpr std::string_view type_name = "Protocol";
  static constexpr auto values = kAllProtocols;
  static std::string_view text(Protocol value) { return protocol_name(value); }
};
template <>
struct EnumTexts<RecordOrigin> {
  static constexpr std::string_view type_name = "RecordOrigin";
  static constexpr auto values = kAllRecordOrigins;
  static std::string_view text(RecordOrigin value) { return record_origin_name(value); }
};
template <>
struct EnumTexts<ManagementPolicy> {
  static constexpr std::string_view type_name = "ManagementPolicy";
  static constexpr auto values = kAllManagementPolicies;
  static std::string_view text(ManagementPolicy value) { return management_policy_name(value); }
};
template <>
struct EnumTexts<RecordSelectionPolicy> {
  static constexpr std::string_view type_name = "RecordSelectionPolicy";
  static constexpr auto values = kAllRecordSelectionPolicies;
  static std::string_view text(RecordSelectionPolicy value) { return record_selection_policy_name(value); }
};
template <>
struct EnumTexts<RecordStatus> {
  static constexpr std::string_view type_name = "RecordStatus";
  static constexpr auto values = kAllRecordStatuses;
  static std::string_view text(RecordStatus value) { return record_status_name(value); }
};
template <>
struct EnumTexts<ImportSource> {
  static constexpr std::string_view type_name = "ImportSource";
  static constexpr auto values = kAllImportSources;
  static std::string_view text(ImportSource value) { return import_source_name(value); }
};

// 13 required and 15 optional fields, none defaulted: a positional record has exactly 28 values.
ZORV_STORE_DECLARE_CODEC(ConfigRecord);

// Enumerations from a free-form value (a catalogue item, a command argument): the text, or an
// object whose only key is the text with a null value. A fault names the text and lists the
// accepted ones.
Result<Protocol> parse_protocol(const nlohmann::json& value);
Result<RecordStatus> parse_record_status(const nlohmann::json& value);
Result<ImportSource> parse_import_source(const nlohmann::json& value);

void serialize_protocol(zorv::json::OrderedJsonWriter& writer, Protocol protocol);

// A record handed out of the store lock: every text copied.
inline ConfigRecord clone_config_record(const ConfigRecord& record) { return record; }

}  // namespace zorv::store
