#include "main/request_server.hpp"

#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "main/connection.hpp"

namespace zorv::helper {

void ConnectionSlots::acquire() {
  std::unique_lock lock{mutex_};
  freed_.wait(lock, [this] { return in_use_ < limit_; });
  ++in_use_;
}

void ConnectionSlots::release() {
  {
    std::scoped_lock lock{mutex_};
    --in_use_;
  }
  freed_.notify_one();
}

std::size_t ConnectionSlots::in_use() const {
  std::scoped_lock lock{mutex_};
  return in_use_;
}

Result<UniqueFd> bind_helper_socket(const std::filesystem::path& socket_path) {
  const auto failure = [](int error_number) { return Error{"BIND_FAILED", os_error_text(error_number)}; };
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = socket_path.string();
  if (path.size() >= sizeof address.sun_path) return failure(ENAMETOOLONG);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) return failure(errno);
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return failure(errno);
  if (::listen(fd.get(), SOMAXCONN) != 0) return failure(errno);
  return fd;
}

void accept_connections(const std::shared_ptr<HelperContext>& context, int listening_fd, std::size_t max_threads) {
  const auto slots = std::make_shared<ConnectionSlots>(max_threads);
  for (;;) {
    slots->acquire();
    UniqueFd connection(::accept4(listening_fd, nullptr, nullptr, SOCK_CLOEXEC));
    if (!connection.valid()) {
      const int error_number = errno;
      slots->release();
      // Out of descriptors or memory: the next accept fails the same way at once, so breathe.
      if (error_number == EMFILE || error_number == ENFILE || error_number == ENOBUFS || error_number == ENOMEM) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      continue;
    }
    try {
      std::thread([context, slots, connection = std::move(connection)]() mutable {
        handle_connection(*context, std::move(connection));
        slots->release();
      }).detach();
    } catch (const std::system_error&) {
      // The lambda and its connection are gone with the failed thread: closed without a reply.
      slots->release();
    }
  }
}

}  // namespace zorv::helper
