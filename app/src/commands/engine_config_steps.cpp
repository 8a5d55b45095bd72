#include "commands/engine_config_steps.hpp"

#include <memory>
#include <utility>

#include "commands/pending_engine_steps.hpp"
#include "engine/connect_selection.hpp"
#include "engine/disconnect.hpp"
#include "engine/engine.hpp"
#include "engine/ip_countries_refresh.hpp"

namespace zorv::commands {

ConfigCommandSteps engine_config_steps() {
  return ConfigCommandSteps{
      .reconnect = [](engine::Engine& engine) {
        return engine::connect_selection(engine, engine::ConnectTrigger::kOther, false);
      },
      .disconnect = [](engine::Engine& engine) { return engine::disconnect_tunnel(engine); },
      .refresh_ip_countries = [](std::shared_ptr<engine::Engine> engine) -> asio::awaitable<void> {
        co_await engine::refresh_ip_countries(*engine);
      },
      .unwrap_list_link = [](std::string_view text) { return pending::unwrap_import_link(text); },
      .fetch_server_list = [](engine::Engine& engine, std::string link) {
        return pending::fetch_server_list(engine, std::move(link));
      },
  };
}

}  // namespace zorv::commands
