/*
 * Binds the steps that the configuration commands take as functions to the real engine and
 * server-list calls, so that the command flows can also run with other steps in tests.
 */
#include "commands/engine_config_steps.hpp"

#include <memory>
#include <utility>

#include "engine/connect/connect_selection.hpp"
#include "engine/connect/disconnect.hpp"
#include "engine/engine.hpp"
#include "engine/refresh/ip_countries_refresh.hpp"
#include "engine/refresh/server_list_refresh.hpp"
#include "server_lists/import_link.hpp"

namespace zorv::commands {

ConfigCommandSteps engine_config_steps() {
  return ConfigCommandSteps{
      .reconnect =
          [](engine::Engine& engine) {
            // The tunnel is brought up through the current selection, so a command must have
            // stored its change before calling this step.
            return engine::connect_selection(engine, engine::ConnectTrigger::kOther, false);
          },
      .disconnect = [](engine::Engine& engine) { return engine::disconnect_tunnel(engine); },
      .refresh_ip_countries = [](std::shared_ptr<engine::Engine> engine) -> asio::awaitable<void> {
        // Awaited here instead of returned, so that this coroutine's own shared_ptr keeps the
        // engine alive until the refresh ends.
        co_await engine::refresh_ip_countries(*engine);
      },
      .unwrap_list_link = [](std::string_view text) { return server_lists::unwrap_import_link(text); },
      .fetch_server_list = [](engine::Engine& engine,
                              std::string link) -> asio::awaitable<Result<store::ParsedServerList>> {
        server_lists::ListResult fetched = co_await engine::fetch_server_list(engine, std::move(link));
        // Only the code is carried over; the detail stays empty.
        if (!fetched) co_return Error{fetched.error(), {}};
        co_return std::move(fetched).value();
      },
  };
}

}  // namespace zorv::commands
