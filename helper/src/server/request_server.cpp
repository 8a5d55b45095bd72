#include "server/request_server.hpp"

#include <sys/socket.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "server/connection.hpp"
#include "sys/daemon_error.hpp"
#include "unix_socket.hpp"

namespace zorv::helper {

bool ConnectionSlots::try_acquire(uid_t caller) {
  std::scoped_lock lock{mutex_};
  if (in_use_ >= limits_.total) return false;
  if (caller != 0) {
    std::size_t& mine = per_user_[caller];
    if (mine >= limits_.per_user || non_root_in_use_ + limits_.kept_for_root >= limits_.total) {
      if (mine == 0) per_user_.erase(caller);
      return false;
    }
    ++mine;
    ++non_root_in_use_;
  }
  ++in_use_;
  return true;
}

void ConnectionSlots::release(uid_t caller) {
  std::scoped_lock lock{mutex_};
  --in_use_;
  if (caller == 0) return;
  --non_root_in_use_;
  if (const auto mine = per_user_.find(caller); mine != per_user_.end() && --mine->second == 0) per_user_.erase(mine);
}

std::size_t ConnectionSlots::in_use() const {
  std::scoped_lock lock{mutex_};
  return in_use_;
}

Result<UniqueFd> bind_helper_socket(const std::filesystem::path& socket_path) {
  const auto failure = [](int error_number) { return Error{DaemonCode::kBindFailed, os_error_text(error_number)}; };
  const std::optional<sockaddr_un> address = unix_address(socket_path);
  if (!address) return failure(ENAMETOOLONG);
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) return failure(errno);
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) return failure(errno);
  if (::listen(fd.get(), SOMAXCONN) != 0) return failure(errno);
  return fd;
}

void accept_connections(const std::shared_ptr<HelperContext>& context, int listening_fd, ConnectionLimits limits) {
  const auto slots = std::make_shared<ConnectionSlots>(limits);
  for (;;) {
    UniqueFd connection(::accept4(listening_fd, nullptr, nullptr, SOCK_CLOEXEC));
    if (!connection.valid()) {
      const int error_number = errno;
      // Out of descriptors or memory: the next accept fails the same way at once, so breathe.
      if (error_number == EMFILE || error_number == ENFILE || error_number == ENOBUFS || error_number == ENOMEM) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      continue;
    }
    const std::optional<uid_t> caller = peer_user_id(connection.get());
    if (!caller || !slots->try_acquire(*caller)) continue;  // closed without a reply
    try {
      std::thread([context, slots, caller = *caller, connection = std::move(connection)]() mutable {
        serve_connection(*context, std::move(connection), caller);
        slots->release(caller);
      }).detach();
    } catch (const std::system_error&) {
      // The lambda and its connection are gone with the failed thread: closed without a reply.
      slots->release(*caller);
    }
  }
}

}  // namespace zorv::helper
