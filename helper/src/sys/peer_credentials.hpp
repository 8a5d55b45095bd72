// Who is on the other end of a Unix socket: the kernel's record of the connecting process, never
// anything the peer says about itself.
#pragma once

#include <sys/types.h>

#include <optional>

namespace zorv::helper {

// Absent when the credentials cannot be read.
std::optional<uid_t> peer_user_id(int socket_fd);

}  // namespace zorv::helper
