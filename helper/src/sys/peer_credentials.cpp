#include "sys/peer_credentials.hpp"

#include <sys/socket.h>

namespace zorv::helper {

std::optional<uid_t> peer_user_id(int socket_fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (::getsockopt(socket_fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return std::nullopt;
  if (length != sizeof credentials) return std::nullopt;
  return credentials.uid;
}

}  // namespace zorv::helper
