// The system's name resolver behind a small interface, so that the IP-country look-ups can be
// tested without a network.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "services/ip_literals.hpp"

namespace zorv::services {

class HostResolver {
 public:
  virtual ~HostResolver() = default;
  // The addresses of `host` for a stream socket on `port`, in the resolver's order; empty when
  // the look-up fails. The system resolver asks by name alone (a port changes no address).
  // Blocking: call it on the blocking pool.
  virtual std::vector<IpAddress> lookup(const std::string& host, std::uint16_t port) const = 0;
};

// getaddrinfo, bounded only by the system resolver's own time-outs.
class SystemHostResolver final : public HostResolver {
 public:
  std::vector<IpAddress> lookup(const std::string& host, std::uint16_t port) const override;
};

}  // namespace zorv::services
