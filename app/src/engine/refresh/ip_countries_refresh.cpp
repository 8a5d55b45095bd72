/*
 * Fills in missing countries in four steps: pick candidates from the stored records, resolve them
 * to IPv4 addresses on the blocking pool, post the addresses, and write the answer back. A step
 * that yields nothing ends the coroutine before the write, so a failure leaves the records as they
 * were.
 */
#include "engine/refresh/ip_countries_refresh.hpp"

#include <exception>

#include "engine/engine.hpp"
#include "services/ip_countries.hpp"

namespace zorv::engine {

asio::awaitable<void> refresh_ip_countries(Engine& engine) {
  auto candidates = engine.with_store(
      [](const store::StoreState& state) { return services::collect_ip_country_candidates(state.data.records); });
  if (candidates.empty()) co_return;

  std::vector<services::ResolvedAddress> resolved;
  try {
    auto resolve = [&engine, &candidates] {
      return services::resolve_ipv4_addresses(engine.host_resolver(), candidates);
    };
    resolved = co_await run_blocking(engine.run_time().blocking_pool(), std::move(resolve));
  } catch (const std::exception&) {
    co_return;  // the blocking task failed: nothing to ask about
  }
  if (resolved.empty()) co_return;

  api::ApiRequest request{.timeout = kIpCountriesRequestTimeout,
                          .method = api::HttpMethod::kPost,
                          .path = std::string(kIpCountriesPath),
                          .body = services::ip_countries_request_body(resolved)};
  const auto reply = co_await engine.api().api_request(std::move(request));
  if (!reply) co_return;
  // The number of addresses sent goes along because countries are matched to them by position; a
  // shorter answer is refused whole.
  const auto countries = services::read_ip_countries_reply(reply->body, resolved.size());
  if (!countries) co_return;

  // The store was unlocked during the look-ups and the request, so the answer is applied to the
  // records as they are now.
  engine.with_store([&](store::StoreState& state) {
    services::apply_ip_countries(state.data.records, resolved, *countries);
    store::save_store_keeping_changes(state);
  });
}

}  // namespace zorv::engine
