/*
 * Holds the logic of the import commands apart from argument reading and answering. A save stores
 * first, then starts the country refresh in the background and waits for a reconnect if the tunnel
 * is up; a delete checks the identifier, disconnects if needed and then removes. Connecting,
 * disconnecting and refreshing go through the ConfigCommandSteps passed in, which the caller must
 * keep alive until the flow has ended.
 */
#include "commands/import_command_flow.hpp"

#include <utility>

#include "engine/engine.hpp"
#include "import/import_config.hpp"

namespace zorv::commands {

Result<nlohmann::ordered_json, nlohmann::json> parse_import_reply(std::string_view text,
                                                                  std::optional<std::string_view> file_name) {
  const importer::ImportResult imported = importer::import_config(text, file_name);
  if (imported) return importer::import_preview_page_json(*imported);
  // A plain json object keeps its keys sorted: "detail" before "error".
  nlohmann::json rejection = nlohmann::json::object();
  rejection["error"] = std::string(importer::import_error_code_name(imported.error().code));
  // A missing detail becomes null rather than being left out, so the rejection has both members in
  // either case.
  rejection["detail"] = imported.error().detail ? nlohmann::json(*imported.error().detail) : nlohmann::json(nullptr);
  return rejection;
}

bool is_connection_on(engine::Engine& engine, std::string_view config_id) {
  return engine.with_view([&](const engine::ConnectionView& view) { return view.config_id == config_id; });
}

// The refresh function is copied into the task, so the steps object may be gone by the time it
// runs.
void start_ip_countries_refresh(engine::Engine& engine, const ConfigCommandSteps& steps) {
  // The task holds its own reference: it may outlive the command's answer.
  engine.spawn_with_self([refresh = steps.refresh_ip_countries](std::shared_ptr<engine::Engine> self) {
    return refresh(std::move(self));
  });
}

asio::awaitable<void> reconnect_if_connected(engine::Engine& engine, const ConfigCommandSteps& steps) {
  if (engine.read_connection_status() == engine::ConnectionStatus::kConnected) co_await steps.reconnect(engine);
}

asio::awaitable<Result<void, engine::ImportSaveRefusal>> save_import_flow(std::shared_ptr<engine::Engine> engine,
                                                                          engine::ImportSaveRequest request,
                                                                          const ConfigCommandSteps& steps) {
  // A refusal returns before the refresh or a reconnect is started, leaving a running tunnel
  // alone.
  const auto saved = engine::save_imported_config(*engine, request);
  if (!saved) co_return saved.error();
  start_ip_countries_refresh(*engine, steps);
  // The status is read here, after the save, so the reconnect already works with the newly
  // selected configuration.
  co_await reconnect_if_connected(*engine, steps);
  co_return Result<void, engine::ImportSaveRefusal>{};
}

asio::awaitable<Result<void>> delete_imported_flow(std::shared_ptr<engine::Engine> engine, std::string config_id,
                                                   const ConfigCommandSteps& steps) {
  // Checked first, so that a wrong identifier (a service configuration's, say) stops no tunnel.
  if (!engine::is_user_imported_config(*engine, config_id)) {
    co_return Error{engine::ConfigChangeCode::kNotFound, {}};
  }
  // The disconnect must come before the removal, or the tunnel would go on running on a
  // configuration that the store no longer has.
  if (is_connection_on(*engine, config_id)) co_await steps.disconnect(*engine);
  co_return engine::delete_imported_config(*engine, config_id);
}

}  // namespace zorv::commands
