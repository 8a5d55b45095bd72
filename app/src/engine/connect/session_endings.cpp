/*
 * Books the end of a failed attempt or of an active session into the store: a failure goes into
 * the statistics of its network and a session result into the outbox. A failed attempt brings its
 * own record and timings, and its text code is first mapped to a booking. An active session is
 * taken out of the store instead, and its record is looked up by id. Each path makes its changes
 * and saves them within one with_store call.
 */
#include "engine/connect/session_endings.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "engine/connection_code.hpp"
#include "engine/engine.hpp"
#include "select/connect_failure.hpp"

namespace zorv::engine {
namespace {

using attempts::DisconnectReason;
using attempts::FailureReason;

std::optional<std::string_view> location_of(const ConfigRecord& record) {
  if (!record.location_id) return std::nullopt;
  return *record.location_id;
}

// max(0, now - connected_at), also when a stored time is so far off that the difference overflows.
std::uint64_t connected_duration_ms(std::int64_t now, std::int64_t connected_at) {
  std::int64_t elapsed = 0;
  if (__builtin_sub_overflow(now, connected_at, &elapsed)) {
    // Overflow with a negative connected_at means the true difference is too large, so it is
    // capped; otherwise it lies far below zero and counts as 0. With now = 10 and connected_at at
    // the lowest int64, the result is the int64 maximum.
    return connected_at < 0 ? static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) : 0;
  }
  return elapsed > 0 ? static_cast<std::uint64_t>(elapsed) : 0;
}

void queue_session_result(store::StoreData& data, const ConfigRecord& record, const attempts::SessionEnd& end) {
  if (auto result = attempts::build_session_result(record, end)) data.outbox.push_back(std::move(*result));
}

}  // namespace

FailureBooking book_failure_code(std::string_view code) {
  // Unknown text gives an empty optional, which equals none of the codes below, so it reaches the
  // last return and is charged as a tunnel failure.
  const std::optional<ConnectionCode> known = connection_code_from_text(code);
  if (known == ConnectionCode::kNoTraffic) return {DisconnectReason::kNoTraffic, FailureReason::kNoTraffic, true};
  if (known == ConnectionCode::kDnsFailure) return {DisconnectReason::kDnsFailure, FailureReason::kDnsFailure, true};
  if (known == ConnectionCode::kTunnelDied) return {DisconnectReason::kTunnelDied, FailureReason::kTunnelDied, true};
  if (known && is_configuration_fault(*known)) {
    return {DisconnectReason::kTunnelFailed, FailureReason::kConfigInvalid, false};
  }
  return {DisconnectReason::kTunnelFailed, FailureReason::kTunnelFailed, true};
}

bool charges_protocol(FailureReason failure) {
  return failure != FailureReason::kAuthFailed && failure != FailureReason::kConfigInvalid;
}

void end_session_with_failure(Engine& engine, const ConfigRecord& record, const NetworkProfile& profile,
                              std::string_view attempt_id, std::int64_t started_at, std::int64_t connect_time_ms,
                              std::string_view code) {
  const FailureBooking booking = book_failure_code(code);
  const std::int64_t now = engine.current_time_ms();
  engine.with_store([&](store::StoreState& state) {
    selection::record_connect_failure(state.data.stats[profile.id], record.config_id, record.protocol,
                                      location_of(record), booking.charge_protocol, now);
    // first_traffic_ms and connected_duration_ms keep their defaults, as a failed attempt has no
    // connected time to report.
    attempts::SessionEnd end;
    end.network_profile_id = profile.id;
    end.network_type = profile.network_type;
    end.attempt_id = std::string(attempt_id);
    end.started_at = started_at;
    end.ended_at = now;
    end.connect_time_ms = connect_time_ms;
    end.disconnect = booking.disconnect;
    end.failure = booking.failure;
    queue_session_result(state.data, record, end);
    store::save_store_keeping_changes(state);
  });
}

void end_active_session(Engine& engine, DisconnectReason disconnect, std::optional<FailureReason> failure) {
  // One lock from taking the session out to the save, so no other change lands in between.
  engine.with_store([&](store::StoreState& state) {
    // The session leaves the store before anything else is decided, so it is cleared even when its
    // configuration is gone, and a second call finds nothing to book twice.
    std::optional<store::ActiveSession> session = std::exchange(state.data.active_session, std::nullopt);
    if (!session) return;
    const std::int64_t now = engine.current_time_ms();
    const auto& records = state.data.records;
    const auto record = std::find_if(records.begin(), records.end(),
                                     [&](const ConfigRecord& r) { return r.config_id == session->config_id; });
    if (record != records.end()) {
      // Indexing stats creates a missing entry, so it is done only for a failure; a plain
      // disconnect leaves no empty statistics behind.
      if (failure) {
        selection::record_connect_failure(state.data.stats[session->network_profile_id], record->config_id,
                                          record->protocol, location_of(*record), charges_protocol(*failure), now);
      }
      attempts::SessionEnd end;
      end.network_profile_id = session->network_profile_id;
      end.network_type = session->network_type;
      end.attempt_id = session->attempt_id;
      end.started_at = session->started_at;
      end.ended_at = now;
      end.connect_time_ms = session->connect_time_ms;
      end.first_traffic_ms = session->first_traffic_ms;
      end.connected_duration_ms = connected_duration_ms(now, session->connected_at);
      end.disconnect = disconnect;
      end.failure = failure;
      queue_session_result(state.data, *record, end);
    }
    store::save_store_keeping_changes(state);
  });
}

}  // namespace zorv::engine
