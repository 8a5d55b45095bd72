#include "testing/unix_socket_queues.hpp"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "unique_fd.hpp"

namespace zorv::testing {
namespace {

struct DiagSocket {
  std::uint32_t inode = 0;
  bool listening = false;
  std::string name{};  // empty: unnamed
  unix_diag_rqlen queues{};
  std::vector<std::uint32_t> backlog_clients{};  // listening: the client inode of each connection not yet accepted
};

// Every Unix stream socket of this network namespace, with its name, queues and backlog.
std::vector<DiagSocket> dump_stream_sockets() {
  std::vector<DiagSocket> found;
  const UniqueFd diag{::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)};
  if (!diag.valid()) return found;
  struct {
    nlmsghdr header;
    unix_diag_req request;
  } ask{};
  ask.header.nlmsg_len = sizeof(ask);
  ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  ask.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  ask.request.sdiag_family = AF_UNIX;
  ask.request.udiag_states = ~0U;
  ask.request.udiag_show = UDIAG_SHOW_NAME | UDIAG_SHOW_RQLEN | UDIAG_SHOW_ICONS;
  if (::send(diag.get(), &ask, sizeof(ask), 0) != static_cast<ssize_t>(sizeof(ask))) return found;

  alignas(nlmsghdr) char buffer[32768];
  while (true) {
    const ssize_t got = ::recv(diag.get(), buffer, sizeof(buffer), 0);
    if (got <= 0) return found;
    auto left = static_cast<int>(got);
    for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, left);
         header = NLMSG_NEXT(header, left)) {
      if (header->nlmsg_type == NLMSG_DONE || header->nlmsg_type == NLMSG_ERROR) return found;
      auto* message = static_cast<unix_diag_msg*>(NLMSG_DATA(header));
      if (message->udiag_type != SOCK_STREAM) continue;
      DiagSocket socket{.inode = message->udiag_ino, .listening = message->udiag_state == TCP_LISTEN};
      int attributes_left = static_cast<int>(header->nlmsg_len - NLMSG_LENGTH(sizeof(*message)));
      for (auto* attribute = reinterpret_cast<rtattr*>(message + 1); RTA_OK(attribute, attributes_left);
           attribute = RTA_NEXT(attribute, attributes_left)) {
        const auto* data = static_cast<const char*>(RTA_DATA(attribute));
        const std::size_t size = RTA_PAYLOAD(attribute);
        if (attribute->rta_type == UNIX_DIAG_NAME) {
          const std::string_view text{data, size};
          socket.name = text.substr(0, text.find('\0'));  // a path's name ends at its NUL
        } else if (attribute->rta_type == UNIX_DIAG_RQLEN && size >= sizeof(unix_diag_rqlen)) {
          std::memcpy(&socket.queues, data, sizeof(socket.queues));
        } else if (attribute->rta_type == UNIX_DIAG_ICONS) {
          socket.backlog_clients.resize(size / sizeof(std::uint32_t));
          // An empty backlog's vector has no storage, and memcpy takes no null pointer even for 0 bytes.
          if (!socket.backlog_clients.empty()) {
            std::memcpy(socket.backlog_clients.data(), data, socket.backlog_clients.size() * sizeof(std::uint32_t));
          }
        }
      }
      found.push_back(std::move(socket));
    }
  }
}

}  // namespace

UnixListenerQueues unix_listener_queues(const std::filesystem::path& path) {
  UnixListenerQueues queues;
  const std::vector<DiagSocket> sockets = dump_stream_sockets();
  for (const DiagSocket& socket : sockets) {
    if (socket.name != path.native()) continue;
    if (!socket.listening) {
      queues.accepted_unread.push_back(socket.queues.udiag_rqueue);
      continue;
    }
    for (std::uint32_t client : socket.backlog_clients) {
      // A client's sent bytes stay charged to it until read: its write queue.
      const auto it = std::ranges::find(sockets, client, &DiagSocket::inode);
      queues.backlog.push_back({.client = client, .sent = it != sockets.end() && it->queues.udiag_wqueue > 0});
    }
  }
  return queues;
}

}  // namespace zorv::testing
