// Applying a renewal code to the subscription.
#pragma once

#include <string>

#include <asio/awaitable.hpp>

#include "api/service_failure.hpp"
#include "result.hpp"
#include "services/account_answers.hpp"

namespace zorv::engine {

class Engine;

inline constexpr std::size_t kMaxRenewalCodeBytes = 64;

// The code trimmed and upper-cased (Unicode), 1 to 64 bytes, else INVALID_CODE with nothing sent.
// A reply with "ok": true succeeds whatever its status; a refusal passes the service's reason
// text on, else REDEEM_FAILED. A success drops the device token and waits for a catalogue sync,
// whose outcome does not change the answer.
asio::awaitable<Result<services::RedeemResult, api::ServiceFailure>> redeem_renewal_code(Engine& engine,
                                                                                         std::string code);

}  // namespace zorv::engine
