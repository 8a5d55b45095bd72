// Saving a user's own configuration and removing it again: the store half of the import commands.
// Both take the store lock themselves and save before releasing it; neither touches the tunnel.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/configs/config_change_code.hpp"
#include "result.hpp"
#include "select/records.hpp"

namespace zorv::engine {

class Engine;

struct ImportSaveRequest {
  std::string text;
  std::optional<std::string> file_name;
  std::string name;
  ImportSource source = ImportSource::kManual;
  std::optional<std::string> username;
  std::optional<std::string> password;
};

// Imports the text again, adds the sign-in an OpenVPN profile asks for, and appends the sealed
// record and selects it. Answers the new configId. Refusals in order: the import's kind,
// CREDENTIALS_REQUIRED, ALREADY_ADDED (a record of any origin with the same fingerprint),
// STORE_FAILED (a payload that does not map, a failed seal, a failed save: the record and the
// selection then stay in memory for the next save).
Result<std::string, ImportSaveRefusal> save_imported_config(Engine& engine, const ImportSaveRequest& request);

// True when a user-imported record has this configId.
bool is_user_imported_config(Engine& engine, std::string_view config_id);

// Removes the user-imported records with this configId (never the service's) and moves a selection
// of it back to automatic. NOT_FOUND when there was none; STORE_FAILED when the save failed (the
// removal stays in memory).
Result<void> delete_imported_config(Engine& engine, std::string_view config_id);

}  // namespace zorv::engine
