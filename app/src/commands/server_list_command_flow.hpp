// The bodies of the server-list commands: adding a list by its link and deleting one. The
// dispatcher reads the arguments before and answers the snapshot after.
#pragma once

#include <memory>
#include <string>

#include <asio/awaitable.hpp>

#include "commands/config_command_steps.hpp"
#include "result.hpp"

namespace zorv::commands {

// Unwraps and fetches the link without any lock, stores the list and selects its first
// configuration, starts the country refresh and reconnects when the tunnel was up. Refusals in
// order: NOT_A_LIST_LINK, the fetch's code, LIST_EMPTY, TOO_MANY_LISTS, STORE_FAILED.
asio::awaitable<Result<void>> add_server_list_flow(std::shared_ptr<engine::Engine> engine, std::string link,
                                                   const ConfigCommandSteps& steps);

// Disconnects first when the tunnel uses one of the list's configurations, then removes the list
// and its configurations. NOT_FOUND, STORE_FAILED; never reconnects.
asio::awaitable<Result<void>> delete_server_list_flow(std::shared_ptr<engine::Engine> engine, std::string list_id,
                                                      const ConfigCommandSteps& steps);

}  // namespace zorv::commands
