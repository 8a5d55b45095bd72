// The engine's side of the user's server lists: one fetch (with the usage report that a fetch from
// the service's own host starts), and the refresh that rewrites the stored lists from their fetches.
#pragma once

#include <string>

#include <asio/awaitable.hpp>

#include "server_lists/list_code.hpp"

namespace zorv::engine {

class Engine;

// The share address on an API host goes through the origins (and starts a usage report task);
// any other address is fetched directly. No store access.
asio::awaitable<server_lists::ListResult> fetch_server_list(Engine& engine, std::string url);

// Fetches the due lists (every list whose address opens when forced) one after another, the store
// lock held only to choose them and to write each result. Failures stay in the lists' lastError.
asio::awaitable<void> refresh_server_lists(Engine& engine, bool force);

}  // namespace zorv::engine
