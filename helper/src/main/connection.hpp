// One connection of the request server: the caller's credentials, one request line, one reply
// line, then the connection closes.
#pragma once

#include <chrono>

#include "main/helper_context.hpp"
#include "main/request_line.hpp"
#include "process.hpp"

namespace zorv::helper {

// Closes without a reply when the caller's credentials cannot be read. BAD_REQUEST replies are
// built without the state lock; the lock is released before any reply is sent.
void handle_connection(HelperContext& context, UniqueFd connection,
                       std::chrono::milliseconds read_timeout = kRequestReadTimeout);

// Sends every byte, without SIGPIPE; gives up silently on an error or a send that writes nothing.
void send_all(int fd, std::string_view bytes);

}  // namespace zorv::helper
