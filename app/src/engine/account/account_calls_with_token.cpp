/*
 * Makes an account call in rounds of one token and one send. call_with_account_token() runs a
 * first round with the token at hand and, on a 401, a second one with a forced renewal.
 */
#include "engine/account/account_calls_with_token.hpp"

#include <utility>

#include "engine/account_token.hpp"
#include "engine/engine.hpp"

namespace zorv::engine {
namespace {

// call is held by reference across suspensions, so the caller keeps its own copy alive while it
// awaits this.
asio::awaitable<Result<api::ApiReply, api::ServiceFailure>> send_once(Engine& engine, const AccountCall& call,
                                                                      bool force_renewal) {
  TokenResult token = co_await get_access_token(engine, force_renewal);
  if (!token) co_return token.error();
  api::ApiOutcome reply = co_await call(std::move(token->text));
  if (!reply) co_return api::ServiceFailure{api::ServiceCode::kApiUnavailable};
  co_return std::move(*reply);
}

}  // namespace

asio::awaitable<Result<api::ApiReply, api::ServiceFailure>> call_with_account_token(Engine& engine, AccountCall call) {
  auto reply = co_await send_once(engine, call, false);
  // A failed round has no status to look at and is not repeated. If the forced renewal fails, that
  // failure replaces the 401 reply.
  if (reply && reply->status == 401) reply = co_await send_once(engine, call, true);
  co_return reply;
}

}  // namespace zorv::engine
