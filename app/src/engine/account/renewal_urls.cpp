/*
 * Turns a channel name into renewal links by one of two routes: Telegram links built at once from
 * the device id, or a single checkout link whose ticket is fetched with the account token.
 */
#include "engine/account/renewal_urls.hpp"

#include "engine/account/account_calls_with_token.hpp"
#include "engine/engine.hpp"
#include "services/renewal_links.hpp"
#include "services/reply_members.hpp"
#include "services/request_codes.hpp"

namespace zorv::engine {

asio::awaitable<Result<std::vector<std::string>, api::ServiceFailure>> fetch_renewal_urls(Engine& engine,
                                                                                          std::string channel,
                                                                                          std::string language) {
  const auto chosen = services::parse_renewal_channel(channel);
  if (!chosen) co_return api::ServiceFailure{services::RequestCode::kUnknownChannel};
  if (*chosen == services::RenewalChannel::kTelegram) co_return services::telegram_renewal_urls(engine.device_id());

  auto reply = co_await call_with_account_token(
      engine, [&engine](std::string token) { return api::post_checkout_ticket(engine.api(), std::move(token)); });
  if (!reply) co_return reply.error();
  const std::string* ticket = services::text_member(reply->body, "ticket");
  // The null test has to come before the dereference. A missing or non-text ticket, a malformed
  // one and a status outside 2xx all end in the same code, so a well-formed ticket in a 500 reply
  // is refused too.
  if (!services::is_success(reply->status) || ticket == nullptr || !services::is_checkout_ticket(*ticket)) {
    co_return api::ServiceFailure{services::RequestCode::kCheckoutTicketUnavailable};
  }
  co_return std::vector<std::string>{services::checkout_url(*chosen, services::renewal_language(language), *ticket)};
}

}  // namespace zorv::engine
