/*
 * Turns configuration text into a sealed, selected record in the store and removes such records
 * again. A save parses the text and completes the sign-in before it takes the store lock; one
 * with_store call then covers fingerprint, duplicate check, seal, append, selection and file
 * write. The fingerprint gives the configId and the payload is sealed under that configId, so
 * these steps cannot change places. Changes are made in memory first and stay there when the write
 * fails.
 */
#include "engine/configs/imported_config_save.hpp"

#include <algorithm>
#include <utility>

#include "engine/configs/imported_record.hpp"
#include "engine/engine.hpp"
#include "import/import_config.hpp"
#include "json/json_text.hpp"
#include "mapper/map_envelope.hpp"
#include "store/fingerprint.hpp"
#include "store/sealed_payload.hpp"
#include "store/store_file.hpp"

namespace zorv::engine {
namespace {

ImportSaveRefusal refused(ConfigChangeCode code) { return ImportSaveRefusal{code}; }

// A record without a fingerprint never counts as a duplicate.
bool has_fingerprint(const store::StoreData& data, std::string_view fingerprint) {
  return std::ranges::any_of(data.records,
                             [&](const ConfigRecord& r) { return r.fingerprint && *r.fingerprint == fingerprint; });
}

// The origin is checked too because a service record may carry the same configId, and it must be
// neither reported as an import nor deleted as one.
bool is_user_imported_with_id(const ConfigRecord& record, std::string_view config_id) {
  return record.origin == RecordOrigin::kUserImported && record.config_id == config_id;
}

}  // namespace

std::string_view refusal_text(const ImportSaveRefusal& refusal) {
  if (const auto* kind = std::get_if<importer::ImportErrorCode>(&refusal.reason)) {
    return importer::import_error_kind_name(*kind);
  }
  // The variant has just two alternatives, so once get_if has missed, this get cannot throw.
  return code_text(std::get<ConfigChangeCode>(refusal.reason));
}

Result<std::string, ImportSaveRefusal> save_imported_config(Engine& engine, const ImportSaveRequest& request) {
  importer::ImportResult imported = importer::import_config(request.text, request.file_name);
  if (!imported) return ImportSaveRefusal{imported.error().code};
  importer::ImportPreview preview = std::move(imported).value();
  // The sign-in is added only when the profile asks for it: a user name sent along with a
  // WireGuard text is ignored, not refused. The payload changes in place here, before it is
  // fingerprinted and sealed below.
  if (preview.requires_credentials && !add_sign_in(preview, request.username, request.password)) {
    return refused(ConfigChangeCode::kCredentialsRequired);
  }

  return engine.with_store([&](store::StoreState& state) -> Result<std::string, ImportSaveRefusal> {
    const std::int64_t now_ms = engine.current_time_ms();
    // The sign-in is part of the payload, so one profile with two sign-ins makes two records.
    Result<std::string> fingerprint =
        store::compute_fingerprint(engine.vault_key(), json::to_json_text(preview.payload));
    if (!fingerprint) return refused(ConfigChangeCode::kStoreFailed);
    if (has_fingerprint(state.data, *fingerprint)) return refused(ConfigChangeCode::kAlreadyAdded);
    // The sense is inverted: a result that is set means the payload does not map. The check comes
    // before the append, so such a payload leaves the store unchanged.
    if (mapper::try_map_envelope(preview.payload)) return refused(ConfigChangeCode::kStoreFailed);

    // With a fingerprint of 64 characters the configId has 73: the nine of "imported:" and the
    // fingerprint. It is built before the fingerprint is moved into the record.
    const std::string config_id = std::string(kImportedIdPrefix) + *fingerprint;
    Result<std::string> sealed = store::seal_config_payload(engine.vault_key(), config_id, /*user_imported=*/true,
                                                            store::kUserPayloadFormat, preview.payload);
    if (!sealed) return refused(ConfigChangeCode::kStoreFailed);

    std::string display_name = imported_display_name(request.name, preview.transport, preview.endpoint_label);
    state.data.records.push_back(make_imported_record(preview, {.fingerprint = std::move(fingerprint).value(),
                                                                .display_name = std::move(display_name),
                                                                .encrypted_payload = std::move(sealed).value(),
                                                                .source = request.source,
                                                                .now_ms = now_ms}));
    state.data.selection = store::Selection::imported(config_id);
    // After a failed write the record is still in memory, so saving the same text again answers
    // ALREADY_ADDED, not STORE_FAILED.
    if (!store::save_store(state)) return refused(ConfigChangeCode::kStoreFailed);
    return config_id;
  });
}

bool is_user_imported_config(Engine& engine, std::string_view config_id) {
  return engine.with_store([&](const store::StoreState& state) {
    return std::ranges::any_of(state.data.records,
                               [&](const ConfigRecord& r) { return is_user_imported_with_id(r, config_id); });
  });
}

Result<void> delete_imported_config(Engine& engine, std::string_view config_id) {
  return engine.with_store([&](store::StoreState& state) -> Result<void> {
    const auto removed = std::erase_if(state.data.records,
                                       [&](const ConfigRecord& r) { return is_user_imported_with_id(r, config_id); });
    // Leaves before the save, so an unknown configId causes no file write.
    if (removed == 0) return Error{ConfigChangeCode::kNotFound, {}};
    // Only a selection of exactly this import is reset; a location or another import stays
    // selected. The reset happens even if a service record with the same configId remains.
    if (state.data.selection == store::Selection::imported(std::string(config_id))) {
      state.data.selection = store::Selection::automatic();
    }
    if (!store::save_store(state)) return Error{ConfigChangeCode::kStoreFailed, {}};
    return {};
  });
}

}  // namespace zorv::engine
