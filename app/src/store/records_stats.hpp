// The store forms of the connection statistics, the site marks and the failure streak (the
// plain records live in core, where server selection uses them).
#pragma once

#include "select/stats.hpp"
#include "store/records_config.hpp"
#include "store/store_codec.hpp"

namespace zorv::store {

// The three maps of NetworkStats are required; every counter is required; the optional times
// and ewmaConnectMs are not defaulted, so the positional forms have exactly 5, 7, 6 and 2
// values. A protocols key must be one of the nine Protocol texts. A non-finite ewmaConnectMs,
// which JSON cannot hold, is written as null.
ZORV_STORE_DECLARE_CODEC(NetworkStats);
ZORV_STORE_DECLARE_CODEC(ConfigStats);
ZORV_STORE_DECLARE_CODEC(ProtocolStats);
ZORV_STORE_DECLARE_CODEC(LocationStats);
// Every field defaulted: {} and [] read as the empty mark; at most 3 values.
ZORV_STORE_DECLARE_CODEC(SiteMark);
// count required, location optional: the positional form has exactly 2 values.
ZORV_STORE_DECLARE_CODEC(FailureStreak);

}  // namespace zorv::store
