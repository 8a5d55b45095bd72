// The status request, and the snapshot and busy rule that the other requests answer with.
#pragma once

#include <sys/types.h>

#include "helper_protocol/records.hpp"
#include "tunnel/helper_context.hpp"

namespace zorv::helper {

using helper_protocol::HelperResponse;
using helper_protocol::HelperStatus;

// Takes the context's state lock.
HelperResponse handle_status(HelperContext& context);

// The caller holds the state lock for these.
HelperStatus build_status_snapshot(HelperContext& context);
// The busy rule: another user's sing-box exists and the caller is not root.
bool is_busy_for(const TunnelState& tunnel, uid_t caller);

}  // namespace zorv::helper
