// The engine operations that the import and server-list commands drive around their store
// changes. The program passes the engine's own; a test may pass recording stand-ins.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <asio/awaitable.hpp>

#include "result.hpp"
#include "store/parsed_server_list.hpp"

namespace zorv::engine {
class Engine;
}

namespace zorv::commands {

struct ConfigCommandSteps {
  // Connects to the stored selection with the trigger "other" and no retry; ends with the attempt.
  std::function<asio::awaitable<void>(engine::Engine&)> reconnect;
  // Stops the tunnel; its outcome shows in the connection view.
  std::function<asio::awaitable<void>(engine::Engine&)> disconnect;
  // Fills the countries of imported servers; started in the background, never awaited.
  std::function<asio::awaitable<void>(std::shared_ptr<engine::Engine>)> refresh_ip_countries;
  // An https link, or none when the text is no list link.
  std::function<std::optional<std::string>(std::string_view)> unwrap_list_link;
  // The list behind an https link; a failure carries the fetch's code.
  std::function<asio::awaitable<Result<store::ParsedServerList>>(engine::Engine&, std::string)> fetch_server_list;
};

}  // namespace zorv::commands
