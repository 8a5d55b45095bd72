/*
 * Runs one catalogue sync from login to stored records, with the catalogue lock held throughout.
 * The data goes from the service's reply through the checks and a merged copy into the store, and
 * the device token that worked is handed on to the follow-up task. Failures travel back as a code,
 * which run_catalog_sync also leaves in the sync state. The usage report and the follow-ups are
 * spawned apart, so the caller does not wait for them.
 */
#include "engine/refresh/catalog_sync.hpp"

#include <cstdio>
#include <optional>

#include "engine/account_token.hpp"
#include "engine/engine.hpp"
#include "engine/refresh/api_mirrors_refresh.hpp"
#include "engine/refresh/backgrounds_refresh.hpp"
#include "engine/refresh/catalog_merge.hpp"
#include "engine/refresh/ip_countries_refresh.hpp"
#include "engine/refresh/routes_refresh.hpp"
#include "engine/reports/attempt_uploads.hpp"
#include "engine/reports/usage_reports.hpp"
#include "services/reply_members.hpp"
#include "store/store_error.hpp"
#include "store/tokens.hpp"

namespace zorv::engine {
namespace {

constexpr std::uint16_t kStatusOk = 200;
constexpr std::uint16_t kStatusUnauthorized = 401;
constexpr std::uint16_t kStatusForbidden = 403;
constexpr int kCatalogAttempts = 2;

using services::text_member;

CatalogSyncFailure failure(api::ServiceCode code) { return {std::string(api::code_text(code))}; }

// A reason that is present but empty is still returned as it is; only a reply without a text
// reason becomes API_UNAVAILABLE.
CatalogSyncFailure reason_or_unavailable(const nlohmann::json& body) {
  if (const std::string* reason = text_member(body, "reason")) return {*reason};
  return failure(api::ServiceCode::kApiUnavailable);
}

// The token is kept beside the body because the login may have replaced the stored one during the
// retry, and the follow-ups need the one that was accepted.
struct Fetched {
  nlohmann::json body;
  std::string device_token;
};

// Steps of the sync that talk to the service: the login and the catalogue request, with one
// fresh login after a 401.
asio::awaitable<Result<Fetched, CatalogSyncFailure>> fetch_catalog(Engine& engine) {
  // Has no end condition: every path returns except a 401 on the first attempt, which goes round
  // once.
  for (int attempt = 1;; ++attempt) {
    auto token = co_await login_device(engine);
    if (!token) co_return CatalogSyncFailure{token.error().code};
    // Built apart: GCC 12 destroys some temporaries of a co_await expression twice.
    api::ApiRequest request{.timeout = kCatalogRequestTimeout,
                            .method = api::HttpMethod::kPost,
                            .path = std::string(kCatalogPath),
                            .token = token->text,
                            .max_reply_bytes = kCatalogReplyLimitBytes};
    auto reply = co_await engine.api().api_request(std::move(request));
    if (!reply) {
      // The text is optional; an error without one ends in the same code but prints nothing.
      if (const auto& text = reply.error().text) {
        std::fprintf(stderr, "%s%s\n", kCatalogUnreachableLine.data(), text->c_str());
      }
      co_return failure(api::ServiceCode::kApiUnavailable);
    }
    if (reply->status == kStatusUnauthorized && attempt < kCatalogAttempts) {
      // Storing an empty token makes the next login_device call ask for a new one instead of
      // offering the refused one again. A second 401 does not come here and ends below with its
      // reason.
      engine.with_store(
          [&engine](store::StoreState& state) { store::save_token(state, engine.vault_key(), kDeviceTokenName, {}); });
      continue;
    }
    // Only this one reason marks managed access as denied; any other 403 falls through to the
    // general refusal. A later successful merge clears the mark.
    if (reply->status == kStatusForbidden) {
      if (const std::string* reason = text_member(reply->body, "reason");
          reason != nullptr && *reason == api::code_text(api::ServiceCode::kNoActiveSubscription)) {
        set_managed_access_denied(engine);
        co_return failure(api::ServiceCode::kNoActiveSubscription);
      }
    }
    if (reply->status != kStatusOk) co_return reason_or_unavailable(reply->body);
    co_return Fetched{std::move(reply->body), std::move(token->text)};
  }
}

// Checks, merge and write-back under one hold of the store lock; a failed check or merge drops
// the copy, so the store is untouched.
std::optional<std::string> merge_into_store(Engine& engine, const nlohmann::json& body) {
  return engine.with_store([&](store::StoreState& state) -> std::optional<std::string> {
    if (auto refused = check_catalog_reply(body)) return refused;
    const std::int64_t now = engine.current_time_ms();
    const nlohmann::json& items = services::member(body, "items");
    // The merge may stop halfway, for example when the first item is appended and the second
    // refused, so it works on a copy.
    std::vector<ConfigRecord> records = state.data.records;
    if (auto failed = merge_catalog_records(records, items, engine.vault_key(), now)) return failed;
    // Must be the JSON value true; when it is absent or of another type, records missing from the
    // reply stay active.
    if (const nlohmann::json& authoritative = services::member(body, "authoritative");
        authoritative.is_boolean() && authoritative.get<bool>()) {
      revoke_missing_records(records, items, now);
    }
    state.data.records = std::move(records);
    state.data.catalog_synced_at = now;
    state.data.managed_access_denied = false;
    // A reply without an end date leaves the stored one as it was.
    if (const std::string* ends_at = text_member(body, "subscriptionEndsAt"))
      state.data.subscription.ends_at = *ends_at;
    // A failed save keeps the merged catalogue in memory; the next save writes it.
    if (!store::save_store(state)) return std::string(code_text(store::StoreCode::kStoreFailed));
    return std::nullopt;
  });
}

asio::awaitable<CatalogSyncResult> sync_under_lock(Engine& engine) {
  engine.spawn_with_self(run_usage_report_task);
  // Comes before the login, so that the login and the catalogue request can already use refreshed
  // origins.
  co_await refresh_api_mirrors(engine);
  auto fetched = co_await fetch_catalog(engine);
  if (!fetched) co_return fetched.error();
  // A failed save also ends here, so no follow-ups start even though the merged records are held
  // in memory.
  if (auto failed = merge_into_store(engine, fetched->body)) co_return CatalogSyncFailure{std::move(*failed)};
  // The lambda is no coroutine itself: it moves the token into the task's own parameters, so its
  // capture need not outlive the call. It is mutable because the token is moved out.
  engine.spawn_with_self([token = std::move(fetched->device_token)](std::shared_ptr<Engine> self) mutable {
    return run_post_sync_refresh_task(std::move(self), std::move(token));
  });
  co_return CatalogSyncResult{};
}

}  // namespace

asio::awaitable<CatalogSyncResult> run_catalog_sync(Engine& engine) {
  // The guard lives until this coroutine ends, so `running` is cleared before a waiting sync can
  // get the lock and set it again.
  AsyncMutex::Guard guard = co_await engine.catalog_lock().lock();
  engine.with_sync([](SyncState& sync) { sync.running = true; });
  CatalogSyncResult result = co_await sync_under_lock(engine);
  engine.with_sync([&result](SyncState& sync) {
    // Both fields change in one step, so a reader does not see a finished sync with the previous
    // error. A success clears the error.
    sync.running = false;
    sync.error = result ? std::nullopt : std::optional<std::string>(result.error().code);
  });
  co_return result;
}

asio::awaitable<void> sync_catalog_in_background(std::shared_ptr<Engine> engine) {
  (void)co_await run_catalog_sync(*engine);
}

asio::awaitable<void> run_post_sync_refresh_task(std::shared_ptr<Engine> engine, std::string device_token) {
  std::optional<std::string> token = std::move(device_token);
  co_await refresh_routes(*engine, std::move(token), false);
  co_await refresh_backgrounds(*engine, false);
  co_await upload_attempts(*engine);
  co_await refresh_ip_countries(*engine);
}

}  // namespace zorv::engine
