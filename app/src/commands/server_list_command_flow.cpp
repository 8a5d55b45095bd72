/*
 * Carries out both server-list changes: steps that reach outside go through the ConfigCommandSteps
 * passed in, while the store is changed through the engine directly. A failed step ends the flow
 * with its own code before the next one starts.
 */
#include "commands/server_list_command_flow.hpp"

#include <optional>
#include <utility>

#include "commands/import_command_flow.hpp"
#include "engine/configs/config_change_code.hpp"
#include "engine/configs/server_list_changes.hpp"
#include "engine/engine.hpp"

namespace zorv::commands {

// The steps are held by reference across the awaits, so the caller's object must outlive the flow.
asio::awaitable<Result<void>> add_server_list_flow(std::shared_ptr<engine::Engine> engine, std::string link,
                                                   const ConfigCommandSteps& steps) {
  const std::optional<std::string> https_link = steps.unwrap_list_link(link);
  if (!https_link) co_return Error{engine::ConfigChangeCode::kNotAListLink, {}};
  Result<store::ParsedServerList> fetched = co_await steps.fetch_server_list(*engine, *https_link);
  if (!fetched) co_return fetched.error();
  // Stored under the unwrapped address, so a deep link and the address inside it name the same
  // list.
  const Result<std::string> stored =
      engine::store_fetched_server_list(*engine, *https_link, std::move(fetched).value());
  if (!stored) co_return stored.error();
  start_ip_countries_refresh(*engine, steps);
  co_await reconnect_if_connected(*engine, steps);
  co_return Result<void>{};
}

asio::awaitable<Result<void>> delete_server_list_flow(std::shared_ptr<engine::Engine> engine, std::string list_id,
                                                      const ConfigCommandSteps& steps) {
  // Copied out, so the view is not held during the disconnect.
  const std::optional<std::string> connected_config =
      engine->with_view([](const engine::ConnectionView& view) { return view.config_id; });
  if (connected_config && engine::is_config_of_list(*engine, *connected_config, list_id)) {
    co_await steps.disconnect(*engine);
  }
  co_return engine::delete_server_list(*engine, list_id);
}

}  // namespace zorv::commands
