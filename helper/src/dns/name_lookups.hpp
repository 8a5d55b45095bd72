// Looking up the server names of one start, several at a time and within one budget. The system
// resolver has no time-out of its own and a start holds the state lock, so a black-hole DNS server
// must not hold every other request for as long as the look-ups of thousands of remotes take.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ip_address.hpp"
#include "sys/host_resolver.hpp"

namespace zorv::helper {

inline constexpr std::chrono::milliseconds kNameLookupBudget{10000};
inline constexpr std::size_t kMaxParallelLookups = 8;

// The addresses of each name that resolved in time; a name that did not is absent.
using ResolvedNames = std::map<std::string, std::vector<IpAddress>>;

class NameLookups {
 public:
  NameLookups(NameLookup lookup, std::chrono::milliseconds budget = kNameLookupBudget,
              std::size_t max_parallel = kMaxParallelLookups);

  // Looks the distinct names up, at most max_parallel at a time across all calls, and returns what
  // arrived within the budget. A look-up still running then is left to finish on its own thread
  // (getaddrinfo cannot be cancelled); its result is dropped and its slot comes back when it ends.
  ResolvedNames resolve(const std::vector<std::string>& names);

 private:
  struct Shared;
  NameLookup lookup_;
  std::chrono::milliseconds budget_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace zorv::helper
