// The daemon's socket and its accept loop: one thread per connection, with slots shared so that
// no local user can keep root's requests waiting.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "result.hpp"
#include "tunnel/helper_context.hpp"
#include "unique_fd.hpp"

namespace zorv::helper {

// The socket is open to every local user. Each connection holds one thread for at most its I/O
// budget plus the handling of its request; the accept loop itself never waits for a slot, so a
// connection of root always gets a thread while any of the slots kept for root is free.
struct ConnectionLimits {
  std::size_t total = 64;         // connection threads at once
  std::size_t per_user = 16;      // at once for any one non-root user
  std::size_t kept_for_root = 8;  // of the total, never given to non-root users
};

// Counts the connection threads per caller. A connection that finds no slot is closed at once
// without a reply, which the client takes as a failed exchange.
class ConnectionSlots {
 public:
  explicit ConnectionSlots(ConnectionLimits limits = {}) : limits_(limits) {}
  // False when the caller's share is used up: a non-root user past per_user, all non-root users
  // together past total - kept_for_root, anyone past total.
  bool try_acquire(uid_t caller);
  void release(uid_t caller);
  std::size_t in_use() const;

 private:
  mutable std::mutex mutex_;  // guards the counts only
  const ConnectionLimits limits_;
  std::size_t in_use_ = 0;
  std::size_t non_root_in_use_ = 0;
  std::map<uid_t, std::size_t> per_user_;  // non-root callers with a slot
};

// A close-on-exec Unix stream socket bound to the path and listening with the system's largest
// backlog. The error detail is the system error.
Result<UniqueFd> bind_helper_socket(const std::filesystem::path& socket_path);

// Accepts for ever: reads each caller's credentials (a connection without them is closed at once),
// takes a slot for it and serves it on a thread of its own. A failed accept is skipped; a thread
// that cannot be created drops that one connection (closed without a reply) and the daemon goes on.
[[noreturn]] void accept_connections(const std::shared_ptr<HelperContext>& context, int listening_fd,
                                     ConnectionLimits limits = {});

}  // namespace zorv::helper
