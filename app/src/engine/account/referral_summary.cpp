/*
 * Asks for the referral figures on one path after the other, stores the first accepted answer and
 * otherwise falls back on the stored figures. One token, fetched at the start, serves all the
 * requests.
 */
#include "engine/account/referral_summary.hpp"

#include "api/account_calls.hpp"
#include "engine/account_token.hpp"
#include "engine/engine.hpp"
#include "services/referral_reply.hpp"

namespace zorv::engine {

asio::awaitable<std::optional<store::ReferralSummary>> fetch_referral_summary(Engine& engine) {
  TokenResult token = co_await get_access_token(engine, false);
  // Without a token the stored figures are not used either; the fallback below is for requests
  // that brought nothing.
  if (!token) co_return std::nullopt;

  for (const std::string_view path : services::kReferralPaths) {
    api::ApiRequest request;
    request.timeout = api::kAccountCallTimeout;
    request.path = std::string(path);
    // Copied rather than moved, because the next path may need the token again.
    request.token = token->text;
    auto reply = co_await engine.api().api_request(std::move(request));
    // A missing reply and one that is not accepted are treated alike: the next path gets its turn.
    if (!reply || !services::is_accepted_referral_reply(*reply)) continue;

    const store::ReferralSummary summary = services::read_referral_summary(*reply);
    engine.with_store([&](store::StoreState& state) {
      state.data.referral = summary;
      store::save_store_keeping_changes(state);
    });
    co_return summary;
  }
  co_return engine.with_store([](const store::StoreState& state) { return state.data.referral; });
}

}  // namespace zorv::engine
