// One connection attempt on one stored configuration: open it, have the daemon start a tunnel
// with it, prove with HTTP probes that traffic passes, and book the success or the failure.
// The connect walks call it once per candidate while they hold the connect lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <asio/awaitable.hpp>

#include "engine/connection_code.hpp"
#include "engine/connection_view.hpp"

namespace zorv::engine {

class Engine;

inline constexpr std::string_view kConfigVanishedMessage = "configuration vanished";
inline constexpr std::string_view kConfigSealedMessage = "configuration does not decrypt";
inline constexpr std::string_view kNoTrafficMessage = "traffic does not pass through the server";
// A walk's answer when the service refuses for want of a subscription.
inline constexpr std::string_view kNoSubscriptionMessage = "subscription is not active";

// How an attempt ended, for the walk that called it.
struct AttemptOutcome {
  enum class Kind {
    kDone,    // connected, or a newer connect or a disconnect took over after the start reply
    kFailed,  // this configuration did not work; another may be tried
    kFatal,   // the daemon cannot be used now (HELPER_UNAVAILABLE, TUNNEL_BUSY): stop the walk
  };
  Kind kind = Kind::kDone;
  std::string code;
  std::string message;

  static AttemptOutcome done() { return {}; }
  static AttemptOutcome failed(std::string code, std::string message) {
    return {Kind::kFailed, std::move(code), std::move(message)};
  }
  static AttemptOutcome failed(ConnectionCode code, std::string message) {
    return failed(std::string(code_text(code)), std::move(message));
  }
  static AttemptOutcome fatal(std::string code, std::string message) {
    return {Kind::kFatal, std::move(code), std::move(message)};
  }

  friend bool operator==(const AttemptOutcome&, const AttemptOutcome&) = default;
};

// The last failed attempt of a walk over several configurations: what the walk reports when it
// ends without a tunnel.
struct WalkFailure {
  std::string code;
  std::string message;
};

struct AttemptRequest {
  std::string config_id;
  ConnectTrigger trigger = ConnectTrigger::kUserTap;
  std::uint64_t generation = 0;     // the connect_generation the caller's connect produced
  std::uint32_t attempt_index = 0;  // from 0 within one connect
  // Unix ms by which the probes should be over; only the optimal walk gives one.
  std::optional<std::int64_t> deadline_ms;
};

// Never fails on its own: every ending is an outcome. Build the request as a local and move it
// in (GCC destroys an owning temporary in a co_await expression twice).
asio::awaitable<AttemptOutcome> run_connection_attempt(Engine& engine, AttemptRequest request);

}  // namespace zorv::engine
