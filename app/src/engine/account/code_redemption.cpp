/*
 * Redeems a renewal code in a fixed order: clean and check the code, send it, judge the reply's
 * body, then drop the device token and sync. Each failure returns before the drop, so a refused
 * code leaves the device token in place.
 */
#include "engine/account/code_redemption.hpp"

#include <utility>

#include "engine/account/account_calls_with_token.hpp"
#include "engine/account_token.hpp"
#include "engine/engine.hpp"
#include "engine/refresh/catalog_sync.hpp"
#include "select/location_key.hpp"
#include "services/reply_members.hpp"
#include "services/request_codes.hpp"
#include "store/tokens.hpp"
#include "text.hpp"

namespace zorv::engine {
namespace {

// The type is checked first because get<bool>() throws on anything else; "ok": "true" as text is a
// refusal.
bool is_accepted(const nlohmann::json& body) {
  const nlohmann::json& ok = services::member(body, "ok");
  return ok.is_boolean() && ok.get<bool>();
}

}  // namespace

asio::awaitable<Result<services::RedeemResult, api::ServiceFailure>> redeem_renewal_code(Engine& engine,
                                                                                         std::string code) {
  std::string renewal_code = selection::to_unicode_upper(text::trim(code));
  // The limit applies to the upper-cased text, which is what gets sent and can be longer than the
  // input.
  if (renewal_code.empty() || renewal_code.size() > kMaxRenewalCodeBytes) {
    co_return api::ServiceFailure{services::RequestCode::kInvalidCode};
  }

  // This may run twice, the second time after a 401, so renewal_code must stay intact for the next
  // send.
  auto reply = co_await call_with_account_token(engine, [&engine, &renewal_code](std::string token) {
    return api::post_redeem_code(engine.api(), std::move(token), renewal_code);
  });
  if (!reply) co_return reply.error();
  if (!is_accepted(reply->body)) {
    // An empty reason is still text and is passed on as it is, so the failure code can be "".
    if (const std::string* reason = services::text_member(reply->body, "reason")) {
      co_return api::ServiceFailure::reason(*reason);
    }
    co_return api::ServiceFailure{services::RequestCode::kRedeemFailed};
  }

  // The device token was issued for the old subscription; the sync logs in afresh.
  engine.with_store(
      [&](store::StoreState& state) { store::save_token(state, engine.vault_key(), kDeviceTokenName, std::nullopt); });
  (void)co_await run_catalog_sync(engine);
  co_return services::redeem_result_of(reply->body);
}

}  // namespace zorv::engine
