// Stand-ins for the server-list link and fetch, which are still being built elsewhere: no text is
// a list link. The real ones replace this file.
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

inline std::optional<std::string> unwrap_import_link(std::string_view /*text*/) { return std::nullopt; }
inline asio::awaitable<Result<store::ParsedServerList>> fetch_server_list(engine::Engine& /*engine*/,
                                                                          std::string /*link*/) {
  co_return Error{engine::ConfigChangeCode::kNotAListLink, {}};
}

}  // namespace zorv::commands::pending
