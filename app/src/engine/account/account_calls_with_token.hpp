// An account call made with the account token, renewed once when the service answers 401.
#pragma once

#include <functional>
#include <string>

#include <asio/awaitable.hpp>

#include "api/account_calls.hpp"
#include "api/service_failure.hpp"
#include "result.hpp"

namespace zorv::engine {

class Engine;

using AccountCall = std::function<asio::awaitable<api::ApiOutcome>(std::string token)>;

// The reply, whatever its status: a first 401 forces a renewal and sends once more, and that
// second reply stands (a second 401 included). The token's failure passes up unchanged; no reply
// at all is API_UNAVAILABLE.
asio::awaitable<Result<api::ApiReply, api::ServiceFailure>> call_with_account_token(Engine& engine, AccountCall call);

}  // namespace zorv::engine
