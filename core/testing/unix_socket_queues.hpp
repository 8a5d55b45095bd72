// What waits at a Unix stream socket's listener, as the kernel reports it (sock_diag): the event a
// test waits for when a peer's connection or line has reached a listener that has not taken it
// yet, where no output announces it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace zorv::testing {

// A connection in the listener's backlog, by its client's socket.
struct UnixBacklogEntry {
  ino_t client = 0;   // the client socket's inode (fstat of its descriptor)
  bool sent = false;  // the client has sent bytes (nothing is read before the accept)
};

struct UnixListenerQueues {
  std::vector<UnixBacklogEntry> backlog{};
  std::vector<std::uint32_t> accepted_unread{};  // per accepted connection: bytes received, not yet read
};

// The listener at `path` in this network namespace and the connections it has or has not yet
// accepted; empty when nothing listens there or the kernel cannot be asked.
UnixListenerQueues unix_listener_queues(const std::filesystem::path& path);

}  // namespace zorv::testing
