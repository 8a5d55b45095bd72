// Stand-ins for the engine steps that are still being built elsewhere (the connect entry and the
// disconnect; the list link and fetch). They change nothing and accept no list link; the real ones
// replace this file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <asio/awaitable.hpp>

#include "engine/config_change_code.hpp"
#include "result.hpp"
#include "store/parsed_server_list.hpp"

namespace zorv::engine {
class Engine;
}

namespace zorv::commands::pending {

inline asio::awaitable<void> connect_selection(engine::Engine& /*engine*/) { co_return; }
inline asio::awaitable<void> disconnect_tunnel(engine::Engine& /*engine*/) { co_return; }
inline std::optional<std::string> unwrap_import_link(std::string_view /*text*/) { return std::nullopt; }
inline asio::awaitable<Result<store::ParsedServerList>> fetch_server_list(engine::Engine& /*engine*/,
                                                                          std::string /*link*/) {
  co_return Error{engine::ConfigChangeCode::kNotAListLink, {}};
}

}  // namespace zorv::commands::pending
