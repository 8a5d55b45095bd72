// A listening TCP socket on a loopback address and a port the kernel picks: something for a
// latency probe to reach (and, once closed, a port that refuses).
#pragma once

#include <cstdint>

namespace zorv::testing {

class TcpListener {
 public:
  // AF_INET (127.0.0.1) or AF_INET6 (::1).
  explicit TcpListener(int family);
  ~TcpListener() { close(); }
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  void close();
  bool ok() const { return ok_; }
  std::uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  bool ok_ = false;
  std::uint16_t port_ = 0;
};

}  // namespace zorv::testing
