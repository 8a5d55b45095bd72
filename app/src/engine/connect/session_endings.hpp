// Closing the books on a tunnel session: the failure charged to the current network's statistics
// and the session result queued in the store's outbox, saved with the store.
//
// Both take the store lock themselves: never call them with it held.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "attempts/session_result.hpp"
#include "engine/network_profile.hpp"
#include "select/records.hpp"

namespace zorv::engine {

class Engine;

// How an attempt's failure code is booked.
struct FailureBooking {
  attempts::DisconnectReason disconnect;
  attempts::FailureReason failure;
  bool charge_protocol;

  friend bool operator==(const FailureBooking&, const FailureBooking&) = default;
};

// NO_TRAFFIC, DNS_FAILURE and TUNNEL_DIED as themselves; CONFIG_INVALID and CONFIG_UNSUPPORTED (the
// configuration's fault, not its protocol's) as TUNNEL_FAILED / CONFIG_INVALID without charging the
// protocol; any other code as TUNNEL_FAILED, charged. Codes compare as exact text.
FailureBooking book_failure_code(std::string_view code);

// Failures charge the protocol, except a refused login and a configuration that cannot work.
bool charges_protocol(attempts::FailureReason failure);

// An attempt that failed after the daemon was asked to start it: charged to `profile`'s statistics
// (the record's copy, so a record deleted meanwhile is still charged) and its session result queued.
void end_session_with_failure(Engine& engine, const ConfigRecord& record, const NetworkProfile& profile,
                              std::string_view attempt_id, std::int64_t started_at, std::int64_t connect_time_ms,
                              std::string_view code);

// Ends the stored active session, if any: a given failure is charged, the session result is queued
// with the connected duration, and the store is saved, also when the session's configuration is
// gone. Without an active session nothing changes and nothing is saved.
void end_active_session(Engine& engine, attempts::DisconnectReason disconnect,
                        std::optional<attempts::FailureReason> failure);

}  // namespace zorv::engine
