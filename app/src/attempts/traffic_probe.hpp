// One HTTP probe through the tunnel and what it gave. Attempt reports copy the results as they are, so the
// records live here, below the engine, which runs the probes.
#pragma once

#include <cstdint>
#include <string>

namespace zorv::attempts {

struct TrafficProbe {
  std::string name;
  std::string url;
  std::uint16_t min_status = 0;  // a status passes when min_status <= status <= max_status
  std::uint16_t max_status = 0;
};

struct ProbeResult {
  std::string outcome;  // the status in decimal, or "timeout", "connect", "request"
  std::string target;   // the probe's name
  std::int64_t ms = 0;
  bool ok = false;

  friend bool operator==(const ProbeResult&, const ProbeResult&) = default;
};

}  // namespace zorv::attempts
