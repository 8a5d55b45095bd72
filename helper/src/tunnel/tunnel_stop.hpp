// The stop request, and the ending of a run that a start, a stop and the monitor share.
#pragma once

#include <sys/types.h>

#include "helper_protocol/records.hpp"
#include "tunnel/helper_context.hpp"

namespace zorv::helper {

using helper_protocol::HelperResponse;

// Takes the context's state lock.
HelperResponse handle_stop(HelperContext& context, uid_t caller);

// The caller holds the state lock. Ends a started sing-box (SIGTERM, the grace period, SIGKILL)
// with its output readers, keeps the counted byte total and removes the tunnel configuration file.
// Touches nothing else of the state.
void stop_tunnel(HelperContext& context);

}  // namespace zorv::helper
