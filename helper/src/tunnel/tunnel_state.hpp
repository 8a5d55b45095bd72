// The daemon's one tunnel, as every request and the monitor see it under the state lock.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "helper_protocol/records.hpp"
#include "tunnel/tunnel_run.hpp"

namespace zorv::helper {

using helper_protocol::HelperErrorCode;
using helper_protocol::HelperState;

struct TunnelState {
  HelperState state = HelperState::kIdle;
  std::optional<std::string> session;             // of the last accepted start
  std::optional<std::uint64_t> running_since_ms;  // Unix milliseconds
  std::optional<HelperErrorCode> error_code;
  std::optional<std::string> error;
  std::optional<uid_t> owner;                    // caller of the last accepted start; never cleared
  std::unique_ptr<TunnelRun> run;                // from the launch until stop_tunnel takes it
  std::optional<std::uint64_t> kept_byte_total;  // counted total of the last tunnel that ended
};

}  // namespace zorv::helper
