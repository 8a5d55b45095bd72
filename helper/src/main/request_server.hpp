// The daemon's socket and its accept loop: one thread per connection, at most 64 at once.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>

#include "main/helper_context.hpp"
#include "process.hpp"
#include "result.hpp"

namespace zorv::helper {

// The socket is open to every local user, so no caller may exhaust the daemon's threads: further
// connections wait in the listen queue until a thread ends.
inline constexpr std::size_t kMaxConnectionThreads = 64;

// A counting gate for connection threads.
class ConnectionSlots {
 public:
  explicit ConnectionSlots(std::size_t limit) : limit_(limit) {}
  void acquire();
  void release();
  std::size_t in_use() const;

 private:
  mutable std::mutex mutex_;  // guards in_use_ only
  std::condition_variable freed_;
  std::size_t limit_;
  std::size_t in_use_ = 0;
};

// A close-on-exec Unix stream socket bound to the path and listening with the system's largest
// backlog. The error detail is the system error.
Result<UniqueFd> bind_helper_socket(const std::filesystem::path& socket_path);

// Accepts for ever. A failed accept is skipped; a thread that cannot be created drops that one
// connection (closed without a reply) and the daemon goes on.
[[noreturn]] void accept_connections(const std::shared_ptr<HelperContext>& context, int listening_fd,
                                     std::size_t max_threads = kMaxConnectionThreads);

}  // namespace zorv::helper
