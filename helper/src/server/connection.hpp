// One connection of the request server: one request line, one reply line, then the connection
// closes. Reading the request and sending the reply share one budget (10 s): a client that sends
// nothing, trickles its request or never reads its reply holds its thread no longer than that.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string_view>

#include "server/request_line.hpp"
#include "tunnel/helper_context.hpp"
#include "unique_fd.hpp"

namespace zorv::helper {

inline constexpr std::chrono::milliseconds kConnectionIoBudget = kRequestReadTimeout;

// Serves the caller whose user id the server read from the connection's peer credentials.
// BAD_REQUEST replies are built without the state lock; the lock is released before any reply is
// sent. The time spent handling the request is not taken from the budget.
void serve_connection(HelperContext& context, UniqueFd connection, uid_t caller,
                      std::chrono::milliseconds io_budget = kConnectionIoBudget);

// The same for a connection whose credentials are still to be read; closes without a reply when
// they cannot be.
void handle_connection(HelperContext& context, UniqueFd connection,
                       std::chrono::milliseconds io_budget = kConnectionIoBudget);

// Sends every byte without SIGPIPE, waiting for the peer to take them only until the deadline
// (what fits the socket buffer goes out even after it). False, silently, when the peer does not
// take them in time, on an error, or on a send that writes nothing; the caller then drops the
// connection.
bool send_reply(int fd, std::string_view bytes, std::chrono::steady_clock::time_point deadline);

}  // namespace zorv::helper
