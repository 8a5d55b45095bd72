// The bodies of the import commands: the preview of a text, saving it, deleting a saved one.
// The dispatcher reads the arguments before and answers the snapshot after.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "commands/config_command_steps.hpp"
#include "engine/configs/config_change_code.hpp"
#include "engine/configs/imported_config_save.hpp"
#include "result.hpp"

namespace zorv::commands {

// The seven preview members in their order, or the rejection {"detail": text or null, "error":
// code} with its keys sorted. Pure: nothing is stored.
Result<nlohmann::ordered_json, nlohmann::json> parse_import_reply(std::string_view text,
                                                                  std::optional<std::string_view> file_name);

// Saves and selects the configuration, starts the country refresh, and reconnects when the tunnel
// was up right after the save (the answer waits for that connect).
asio::awaitable<Result<void, engine::ImportSaveRefusal>> save_import_flow(std::shared_ptr<engine::Engine> engine,
                                                                          engine::ImportSaveRequest request,
                                                                          const ConfigCommandSteps& steps);

// Disconnects first when the tunnel names the configuration, then removes it. An identifier that
// no user-imported record has is NOT_FOUND before anything is disconnected; a failed save is
// STORE_FAILED.
asio::awaitable<Result<void>> delete_imported_flow(std::shared_ptr<engine::Engine> engine, std::string config_id,
                                                   const ConfigCommandSteps& steps);

// Whether the connection view names this configuration, whatever its status.
bool is_connection_on(engine::Engine& engine, std::string_view config_id);

// Starts the country refresh of imported servers on the run time, with its own owning reference.
void start_ip_countries_refresh(engine::Engine& engine, const ConfigCommandSteps& steps);

// Reconnects when the status is exactly "connected".
asio::awaitable<void> reconnect_if_connected(engine::Engine& engine, const ConfigCommandSteps& steps);

}  // namespace zorv::commands
