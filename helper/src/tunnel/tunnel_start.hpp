// The start request: the old tunnel goes, the envelope is mapped, sing-box is launched and its
// interface awaited, then DNS and the counters are set up. handle_start takes the context's state
// lock.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string_view>

#include "helper_protocol/records.hpp"
#include "tunnel/helper_context.hpp"

namespace zorv::helper {

using helper_protocol::HelperResponse;
using helper_protocol::StartRequest;

inline constexpr std::chrono::milliseconds kInterfaceWait{15000};
inline constexpr std::chrono::milliseconds kInterfacePollInterval{100};
// sing-box's last words may still be in the pipes when its exit is seen.
inline constexpr std::chrono::milliseconds kEarlyExitPause{200};

HelperResponse handle_start(HelperContext& context, uid_t caller, const StartRequest& request);

// The caller holds the state lock.
HelperResponse fail_start(HelperContext& context, HelperErrorCode code, std::string_view message);

}  // namespace zorv::helper
