/*
 * Runs whole syncs against a fake service and checks the requests sent, the returned code, the
 * store in memory and on disk, and the sync state. SyncBed sets up an engine with a stored device
 * token and scripted login replies, so a test mostly adds only the catalogue reply. The sync
 * itself runs to its end inside sync(), but the follow-up task goes on alone, so its requests have
 * to be waited for.
 */
#include "engine/refresh/catalog_sync.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "api/api_types.hpp"
#include "engine/account_token.hpp"
#include "engine/engine.hpp"
#include "engine/refresh/catalog_test_items.hpp"
#include "engine/service_test_support.hpp"
#include "testing/wait_until.hpp"

namespace zorv::engine {
namespace {

using api::testing::kSecondary;
using api::testing::kSecondaryHost;
using nlohmann::json;
using testing::catalog_item;
using testing::catalog_reply;
using testing::kDeviceToken;
using zorv::testing::FakeReply;

constexpr std::int64_t kSyncStart = 1'700'000'000'000;
constexpr std::string_view kBootstrap = "/api/v2/configs/bootstrap";
// Differs from the token stored at the start, so a header shows which login a request came from.
const std::string kFreshToken(64, 'a');

// Fresh origins and nothing to report, so the sync's own requests are the only ones.
store::StoreData quiet_store() {
  // Without this time the origins count as due, and a request for the mirrors would come before
  // the login.
  store::StoreData data;
  data.api_origins_updated_at = kSyncStart;
  return data;
}

struct SyncBed : testing::ServiceBed {
  std::shared_ptr<Engine> engine;

  // With `both_origins` the secondary origin answers too (the base refuses it).
  explicit SyncBed(store::StoreData data = quiet_store(), bool both_origins = false) {
    if (both_origins) bed.service(kSecondaryHost);
    engine = bed.make_engine(std::move(data));
    // With a stored token the login first asks /auth/session, and the 200 scripted below accepts
    // it. /auth/device is reached only after that token has been dropped.
    testing::put_token(*engine, kDeviceTokenName, kDeviceToken);
    service.on("GET", "/auth/session", FakeReply::with(200, "{}"));
    service.on("POST", "/auth/device", FakeReply::with(200, R"({"ok":true,"token":")" + kFreshToken + R"("})"));
  }

  CatalogSyncResult sync() { return bed.run(run_catalog_sync(*engine)); }
  std::vector<std::string> targets() const {
    std::vector<std::string> out;
    for (const auto& r : service.requests()) out.push_back(r.target);
    return out;
  }
  // Waits (in real time) until `target` has been asked `n` times: the post-sync task runs alone.
  bool wait_for(std::string_view target, std::size_t n = 1) const {
    // Counts at least `n` requests, not exactly `n`, and gives up after 5 seconds with false.
    return zorv::testing::wait_until([&] { return requests_to(target).size() >= n; }, std::chrono::seconds{5});
  }
};

std::string code_of(const CatalogSyncResult& result) { return result ? "OK" : result.error().code; }

TEST(CatalogSync, A401DropsTheDeviceTokenAndLogsInOnceMore) {
  SyncBed s;
  // The replies are served in order: the 401 for the stored token, then the empty catalogue for
  // the fresh one.
  s.service.on("POST", std::string(kBootstrap),
               zorv::testing::reply_sequence({FakeReply::with(401, R"({"reason":"TOKEN_EXPIRED"})"),
                                              FakeReply::with(200, catalog_reply(json::array()).dump())}));
  EXPECT_EQ(code_of(s.sync()), "OK");
  const std::vector<std::string> targets = s.targets();
  // At least four, because the follow-up task may already have added requests of its own; only the
  // first four are compared.
  ASSERT_GE(targets.size(), 4u);
  EXPECT_EQ(
      std::vector<std::string>(targets.begin(), targets.begin() + 4),
      (std::vector<std::string>{"/auth/session", std::string(kBootstrap), "/auth/device", std::string(kBootstrap)}));
  const auto bootstraps = s.requests_to(kBootstrap);
  EXPECT_EQ(bootstraps[0].header("authorization"), "Bearer " + std::string(kDeviceToken));
  EXPECT_EQ(bootstraps[1].header("authorization"), "Bearer " + kFreshToken);
  // The request is built anew for each attempt, and the second is as empty as the first should be.
  EXPECT_EQ(bootstraps[1].body, "");
  EXPECT_EQ(testing::stored_token(*s.engine, kDeviceTokenName), kFreshToken);
}

// The catalogue answers each request with the same reply, so a 401 is met twice and the second one
// decides the code. A 500 with an empty reason ends with an empty code, which is still a failure
// and not an OK.
TEST(CatalogSync, RefusalsEndWithTheirCode) {
  struct Case {
    const char* name;
    FakeReply reply;
    std::string want;
  };
  const Case cases[] = {
      {"a second 401 with a reason", FakeReply::with(401, R"({"reason":"DEVICE_BLOCKED"})"), "DEVICE_BLOCKED"},
      {"a second 401 without one", FakeReply::with(401, "{}"), "API_UNAVAILABLE"},
      {"204", FakeReply::with(204), "API_UNAVAILABLE"},
      {"500 with an empty reason", FakeReply::with(500, R"({"reason":""})"), ""},
      {"another 403", FakeReply::with(403, R"({"reason":"REGION"})"), "REGION"},
      {"not JSON", FakeReply::with(200, "<html>"), "API_UNAVAILABLE"},
      {"no subscription", FakeReply::with(403, R"({"reason":"NO_ACTIVE_SUBSCRIPTION"})"), "NO_ACTIVE_SUBSCRIPTION"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SyncBed s;
    s.service.on("POST", std::string(kBootstrap), c.reply);
    ::testing::internal::CaptureStderr();
    const CatalogSyncResult result = s.sync();
    // Each of these requests got some answer, so the log line for an unreachable catalogue must
    // not appear.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(code_of(result), c.want);
    const store::StoreData data = testing::held_store(*s.engine);
    EXPECT_EQ(data.catalog_synced_at, std::nullopt);
    // The mark is set for a missing subscription alone; the other 403 in the table leaves it
    // clear.
    EXPECT_EQ(data.managed_access_denied, c.want == "NO_ACTIVE_SUBSCRIPTION");
    const SyncState sync = s.engine->with_sync([](const SyncState& state) { return state; });
    EXPECT_FALSE(sync.running);
    // Compares an optional with a string, so the empty reason must be stored as an empty error and
    // not as no error.
    EXPECT_EQ(sync.error, c.want);
  }
}

TEST(CatalogSync, ARefusedReplyLeavesTheStoreUntouched) {
  json next_page = catalog_reply(json::array({catalog_item("zorv-v1:XRAY:1:0", 1)}));
  next_page["nextCursor"] = "page-2";
  json incomplete = catalog_reply(json::array({catalog_item("zorv-v1:XRAY:1:0", 1)}));
  incomplete["complete"] = false;
  // The first item is valid and would be added before the second fails for lack of an id. If the
  // merge worked on the stored records directly, that first item would remain.
  json bad_item = catalog_reply(json::array({catalog_item("zorv-v1:XRAY:1:0", 1), json{{"transport", "XRAY"}}}));
  struct Case {
    const char* name;
    json reply;
    std::string want;
  };
  const Case cases[] = {
      {"another page", next_page, "INVALID_SNAPSHOT:incomplete"},
      {"not complete", incomplete, "INVALID_SNAPSHOT:incomplete"},
      {"an item the builder refuses", bad_item, "INVALID_SNAPSHOT:serverConfigId"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store::StoreData data = quiet_store();
    ConfigRecord kept;
    kept.config_id = "zorv-v1:XRAY:9:0";
    kept.origin = RecordOrigin::kZorvManaged;
    data.records = {kept};
    SyncBed s{data};
    s.service.on("POST", std::string(kBootstrap), FakeReply::with(200, c.reply.dump()));
    // Taken after the bed has stored its token, so any difference later comes from the sync.
    const std::string file_before = testing::saved_store_text(*s.engine);

    EXPECT_EQ(code_of(s.sync()), c.want);
    EXPECT_EQ(testing::saved_store_text(*s.engine), file_before);
    EXPECT_EQ(testing::held_store(*s.engine).records, data.records);
    const SyncState sync = s.engine->with_sync([](const SyncState& state) { return state; });
    EXPECT_FALSE(sync.running);
    EXPECT_EQ(sync.error, c.want);
  }
}

// One sync that touches everything a success changes: a record is revoked and one added, the
// denied mark is cleared, and the end date, the sync time and the file are written.
TEST(CatalogSync, MergesWritesBackAndStartsTheFollowUps) {
  store::StoreData data;  // origins never refreshed: the mirrors are asked first
  data.managed_access_denied = true;
  // Keeps its default status, list and receive time, which leave it open to revocation once the
  // reply omits its id.
  ConfigRecord gone;
  gone.config_id = "zorv-v1:XRAY:7:0";
  gone.origin = RecordOrigin::kZorvManaged;
  data.records = {gone};
  data.subscription.plan = "PRO";
  SyncBed s{data};
  s.service.on("GET", "/client/api-mirrors",
               FakeReply::with(200, R"({"schemaVersion":1,"origins":["https://m1.zorv.test"]})"));
  json reply = catalog_reply(json::array({catalog_item("zorv-v1:XRAY:1:0", 1)}));
  // Without this member the merge would add the new record but leave the missing one active.
  reply["authoritative"] = true;
  reply["subscriptionEndsAt"] = "2030-01-01T00:00:00Z";
  s.service.on("POST", std::string(kBootstrap), FakeReply::with(200, reply.dump()));
  s.service.on("GET", "/connections/available?all=1", FakeReply::with(200, R"({"items":[]})"));

  EXPECT_EQ(code_of(s.sync()), "OK");
  // The mirrors are asked even before the login's /auth/session, since their refresh is the first
  // step that is waited for.
  EXPECT_EQ(s.targets().front(), "/client/api-mirrors");
  const store::StoreData held = testing::held_store(*s.engine);
  // The revoked record stays at index 0 and the new one is appended at index 1, as the merge never
  // removes or reorders.
  ASSERT_EQ(held.records.size(), 2u);
  EXPECT_EQ(held.records[0].status, RecordStatus::kRevoked);
  EXPECT_EQ(held.records[0].invalid_reason, "NOT_IN_CATALOG");
  EXPECT_EQ(held.records[1].config_id, "zorv-v1:XRAY:1:0");
  EXPECT_EQ(held.catalog_synced_at, kSyncStart);
  EXPECT_FALSE(held.managed_access_denied);
  EXPECT_EQ(held.subscription.ends_at, "2030-01-01T00:00:00Z");
  // Only the end date is taken from the reply; the rest of the stored subscription must survive.
  EXPECT_EQ(held.subscription.plan, "PRO");
  EXPECT_EQ(testing::saved_store(*s.engine).records, held.records);
  // A default state means not running and no error, which is how a successful sync leaves it.
  EXPECT_EQ(s.engine->with_sync([](const SyncState& state) { return state; }), SyncState{});

  // The routes refresh of the follow-up task carries the sync's device token.
  ASSERT_TRUE(s.wait_for("/connections/available?all=1"));
  EXPECT_EQ(s.requests_to("/connections/available?all=1")[0].header("authorization"),
            "Bearer " + std::string(kDeviceToken));
  // The photos come after the routes in the follow-up task, so this request shows that the task
  // went on past its first step. It has no scripted reply, and only its arrival matters.
  EXPECT_TRUE(s.wait_for("/client/location-backgrounds"));
}

// The catalogue of every node may be far longer than the replies other calls are held to; its
// sync raises the limit for its own request.
TEST(CatalogSync, ReadsACatalogueLongerThanOtherReplies) {
  SyncBed s;
  std::string text = catalog_reply(json::array({catalog_item("zorv-v1:XRAY:1:0", 1)})).dump();
  // The padding puts the text 1 MiB over the default limit, so the request would fail if it did
  // not carry its own limit. The assertion below keeps the length under that larger limit should
  // either constant change.
  text.resize(api::kDefaultReplyLimitBytes + (1 << 20), ' ');  // JSON may end in any amount of blanks
  static_assert(api::kDefaultReplyLimitBytes + (1 << 20) < kCatalogReplyLimitBytes);
  s.service.on("POST", std::string(kBootstrap), FakeReply::with(200, std::move(text)));

  EXPECT_EQ(code_of(s.sync()), "OK");
  const store::StoreData held = testing::held_store(*s.engine);
  ASSERT_EQ(held.records.size(), 1u);
  EXPECT_EQ(held.records[0].config_id, "zorv-v1:XRAY:1:0");
  EXPECT_EQ(held.catalog_synced_at, kSyncStart);
}

TEST(CatalogSync, OnlyAReplylessCatalogueRequestIsLogged) {
  {
    SCOPED_TRACE("every origin closes the connection on the catalogue");
    // The secondary origin has to accept connections as well, so that the login works and both
    // origins then fail on the catalogue request alone.
    SyncBed s{quiet_store(), true};
    FakeReply closed;
    closed.close_without_reply = true;
    s.service.on("POST", std::string(kBootstrap), closed);
    s.bed.service(kSecondaryHost).on("POST", std::string(kBootstrap), closed);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(code_of(s.sync()), "API_UNAVAILABLE");
    // Two origins failed, but one line is expected, and its text names the secondary one.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "zorv-vpn: catalogue unreachable: " + kSecondary + ": request failed\n");
  }
  {
    SCOPED_TRACE("no origin answers: the login fails first");
    // Uses the plain bed because SyncBed brings a service that answers. The code is the same as
    // above, but it comes from the login, so nothing is logged.
    testing::EngineTestBed bed;
    bed.refuse(api::testing::kPrimaryHost);
    bed.refuse(kSecondaryHost);
    auto engine = bed.make_engine(quiet_store());
    testing::put_token(*engine, kDeviceTokenName, kDeviceToken);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(code_of(bed.run(run_catalog_sync(*engine))), "API_UNAVAILABLE");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  }
}

TEST(CatalogSync, WaitsForTheCatalogueLock) {
  SyncBed s;
  s.service.on("POST", std::string(kBootstrap), FakeReply::with(200, catalog_reply(json::array()).dump()));
  // The test takes the lock itself, which makes the sync below wait at its first step.
  std::optional<AsyncMutex::Guard> held = s.engine->catalog_lock().try_lock();
  ASSERT_TRUE(held.has_value());
  // The engine is passed as a parameter and not captured: the lambda is gone after this statement,
  // while the coroutine's own copy keeps the engine alive.
  s.bed.run_time().spawn(
      [](std::shared_ptr<Engine> e) -> asio::awaitable<void> { (void)co_await run_catalog_sync(*e); }(s.engine));
  (void)zorv::testing::wait_until([&] { return s.engine->catalog_lock().waiter_count() != 0; },
                                  std::chrono::seconds{5});
  // Confirms that the sync has reached the lock; without this the two checks below could pass
  // simply because it had not started.
  ASSERT_EQ(s.engine->catalog_lock().waiter_count(), 1u);
  EXPECT_EQ(s.service.request_count(), 0u);  // nothing happens before the lock is its own
  // The state is set only once the lock is held, so a waiting sync does not show as running.
  EXPECT_FALSE(s.engine->with_sync([](const SyncState& state) { return state.running; }));

  // Releasing the guard lets the waiting sync go on, and its catalogue request proves that it did.
  held.reset();
  EXPECT_TRUE(s.wait_for(kBootstrap));
}

}  // namespace
}  // namespace zorv::engine
