/*
 * Gives the split settings and their application entries their JSON form. Each table pairs a key
 * with a member, and its order fixes both the positions in an array and the order of the written
 * keys.
 */
#include "store/records_split.hpp"

#include "store/store_record.hpp"

namespace zorv::store {
namespace {

using enum FieldKind;

// The defaulted flags come last, so a positional entry may have three to five values.
constexpr std::array kAppEntryFields = {
    field<&AppEntry::id>("id", kRequired),
    field<&AppEntry::name>("name", kRequired),
    field<&AppEntry::path>("path", kRequired),
    field<&AppEntry::telegram>("telegram", kDefaulted),
    field<&AppEntry::partial>("partial", kDefaulted),
};
constexpr RecordForm<AppEntry> kAppEntryForm{"AppEntry", kAppEntryFields};

// With every field defaulted, {} reads as disabled with no applications.
constexpr std::array kAppSplitSettingsFields = {
    field<&AppSplitSettings::enabled>("enabled", kDefaulted),
    field<&AppSplitSettings::apps>("apps", kDefaulted),
    field<&AppSplitSettings::onboarding>("onboarding", kDefaulted),
};
constexpr RecordForm<AppSplitSettings> kAppSplitSettingsForm{"AppSplitSettings", kAppSplitSettingsFields};

}  // namespace

ZORV_STORE_RECORD_CODEC(AppEntry, kAppEntryForm)
ZORV_STORE_RECORD_CODEC(AppSplitSettings, kAppSplitSettingsForm)

void serialize_app_entries(zorv::json::OrderedJsonWriter& writer, const std::vector<AppEntry>& apps) {
  // Writes a bare array; a key, if wanted, must come from the caller first.
  Codec<std::vector<AppEntry>>::write(writer, apps);
}

}  // namespace zorv::store
