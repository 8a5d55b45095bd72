/*
 * Invokes the four refresh commands through a CommandTestBed, with a fake service in place of the
 * API, and compares each answer with the requests that reached the hosts. A test scripts its hosts
 * first, then starts the bed on a prepared store, and only then invokes the command. Where the
 * bootstrap request is made to fail, the failure serves as a marker: it shows in the snapshot's
 * sync error that a sync really ran, and it keeps the refreshes that follow a good sync out of the
 * request counts.
 */
#include "commands/refresh_commands.hpp"

#include <gtest/gtest.h>

#include "api/api_test_support.hpp"
#include "commands/command_test_fixtures.hpp"
#include "commands/testing/command_test_bed.hpp"
#include "store/server_list_link.hpp"
#include "testing/fake_service.hpp"

namespace zorv::commands {
namespace {

using api::testing::kPrimaryHost;
using api::testing::kSecondaryHost;
using testing::answer_json;
using testing::CommandTestBed;
using zorv::testing::FakeReply;
using zorv::testing::FakeService;

// Each catalogue sync that reaches the service asks for this target, so counting its requests
// counts the syncs.
constexpr std::string_view kBootstrap = "/api/v2/configs/bootstrap";
// Milliseconds, the unit of the bed's clock. Tests that depend on age set the clock to this value
// and stamp the store relative to it.
constexpr std::int64_t kStart = 1'700'000'000'000;

// Fresh origins and nothing to report: the commands' own requests are the only ones.
store::StoreData quiet_store() {
  store::StoreData data;
  data.api_origins_updated_at = kStart;
  return data;
}

// Both API origins refuse connections.
void refuse_service(CommandTestBed& bed) {
  bed.engine_bed().refuse(kPrimaryHost);
  bed.engine_bed().refuse(kSecondaryHost);
}

std::size_t requests_to(const FakeService& service, std::string_view target) {
  std::size_t count = 0;
  // The whole target is compared, query included: "/connections/available" would not count a
  // request for "/connections/available?all=1".
  for (const auto& request : service.requests()) count += request.target == target ? 1 : 0;
  return count;
}

// A rejection carries only the code and no snapshot, so a second command, get_state, is needed to
// see that the same code was also kept in the sync state.
TEST(SyncCatalogCommand, RejectsWithTheSyncsCodeUnchanged) {
  CommandTestBed bed;
  refuse_service(bed);
  bed.start(quiet_store());
  const startup::CommandAnswer answer = bed.invoke("sync_catalog");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.json, R"("API_UNAVAILABLE")");
  EXPECT_EQ(answer_json(bed.invoke("get_state"))["sync"]["error"], "API_UNAVAILABLE");
}

// The command logs the device in first and syncs only once that login succeeded, so the number of
// bootstrap requests tells which path was taken.
TEST(RefreshSubscriptionCommand, AnswersFromTheDeviceLogin) {
  struct Case {
    std::string_view name;
    FakeReply login;
    bool ok;
    std::string_view answer;
    std::size_t syncs;
  };
  // Both refusals come with status 403 and differ only in their reason: NO_ACTIVE_SUBSCRIPTION
  // becomes the successful answer EXPIRED, another reason rejects. In the last case the bootstrap
  // request gets a 500 and the answer is still ACTIVE, because the command drops the sync's
  // result.
  const Case kCases[] = {
      {"a lapsed subscription is no failure", FakeReply::with(403, R"({"ok":false,"reason":"NO_ACTIVE_SUBSCRIPTION"})"),
       true, R"("EXPIRED")", 0},
      {"another refusal passes its reason on", FakeReply::with(403, R"({"ok":false,"reason":"DEVICE_LIMIT"})"), false,
       R"("DEVICE_LIMIT")", 0},
      {"a login, then a failed sync", FakeReply::with(200, R"({"ok":true,"token":")" + std::string(64, 'a') + R"("})"),
       true, R"("ACTIVE")", 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CommandTestBed bed;
    FakeService& service = bed.engine_bed().service(kPrimaryHost);
    bed.engine_bed().refuse(kSecondaryHost);
    service.on("POST", "/auth/device", c.login);
    service.on("GET", "/auth/session", FakeReply::with(200, "{}"));
    service.on("POST", std::string(kBootstrap), FakeReply::with(500, "{}"));
    bed.start(quiet_store());
    const startup::CommandAnswer answer = bed.invoke("refresh_subscription");
    EXPECT_EQ(answer.ok, c.ok);
    EXPECT_EQ(answer.json, c.answer);
    EXPECT_EQ(requests_to(service, kBootstrap), c.syncs);
  }
}

// An unreachable service says nothing about the subscription, so the login's code must reject and
// not be turned into EXPIRED.
TEST(RefreshSubscriptionCommand, AnUnreachableServiceRejects) {
  CommandTestBed bed;
  refuse_service(bed);
  bed.start(quiet_store());
  const startup::CommandAnswer answer = bed.invoke("refresh_subscription");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.json, R"("API_UNAVAILABLE")");
}

// No request at all while the catalogue is fresh, also with the clock set back before the sync.
TEST(RefreshIfStaleCommand, SyncsOnlyAStaleCatalogue) {
  struct Case {
    std::string_view name;
    std::optional<std::int64_t> synced_ago_ms;
    std::size_t syncs;
  };
  // The limit of 30 minutes is 1'800'000 ms and still counts as fresh; one millisecond more is
  // stale. The negative age puts the sync 60'000 ms after the clock's time.
  const Case kCases[] = {
      {"never synced", std::nullopt, 1},
      {"synced a moment ago", 1000, 0},
      {"synced 30 minutes ago", 1'800'000, 0},
      {"synced over 30 minutes ago", 1'800'001, 1},
      {"the clock is behind the sync", -60'000, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CommandTestBed bed;
    FakeService& service = bed.engine_bed().service(kPrimaryHost);
    bed.engine_bed().refuse(kSecondaryHost);
    // A sync that runs has to fail here, so that it leaves an error in the snapshot for the last
    // check of the loop.
    service.on("POST", std::string(kBootstrap), FakeReply::with(500, "{}"));
    bed.engine_bed().clock().set_ms(kStart);
    testing::install_recommended_app(bed.engine_bed());  // offered, yet this answer leaves it out
    store::StoreData data = quiet_store();
    // Without an age the field stays unset, which is how a catalogue that was never synced looks.
    if (c.synced_ago_ms) data.catalog_synced_at = kStart - *c.synced_ago_ms;
    bed.start(std::move(data));
    const startup::CommandAnswer answer = bed.invoke("refresh_if_stale");
    ASSERT_TRUE(answer.ok) << answer.json;
    EXPECT_EQ(answer_json(answer)["split"]["recommendation"], nlohmann::json::array());
    // Checks for requests of any kind and not just for the bootstrap, since a fresh catalogue must
    // not cause a login either.
    EXPECT_EQ(service.requests().empty(), c.syncs == 0);
    EXPECT_EQ(answer_json(answer)["sync"]["error"].is_null(), c.syncs == 0);
  }
}

// The same outage is run twice, and only the store differs. With nothing to list the sync's code
// rejects; with one imported record the command succeeds and the code moves into the snapshot's
// sync state.
TEST(RefreshLocationsCommand, RejectsOnlyWhenNothingCanBeListed) {
  {
    CommandTestBed bed;
    refuse_service(bed);
    bed.start(quiet_store());
    const startup::CommandAnswer answer = bed.invoke("refresh_locations");
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.json, R"("API_UNAVAILABLE")");
  }
  CommandTestBed bed;
  refuse_service(bed);
  store::StoreData data = quiet_store();
  data.records.resize(1);
  data.records[0].config_id = "imported:own";
  data.records[0].display_name = "Mine";
  bed.start(std::move(data));
  const startup::CommandAnswer answer = bed.invoke("refresh_locations");
  ASSERT_TRUE(answer.ok) << answer.json;
  const nlohmann::json state = answer_json(answer);
  EXPECT_EQ(state["imported"].size(), 1u);
  EXPECT_EQ(state["sync"]["error"], "API_UNAVAILABLE");
}

// After the sync: the device login's token goes to the routes refresh, which runs forced like the
// lists' refresh; the photos' refresh is not forced, so a fresh list of photos is not asked for.
TEST(RefreshLocationsCommand, HandsTheTokenToRoutesAndForcesRoutesAndLists) {
  CommandTestBed bed;
  FakeService& service = bed.engine_bed().service(kPrimaryHost);
  bed.engine_bed().refuse(kSecondaryHost);
  FakeService& lists = bed.engine_bed().service("lists.zorv.test");
  const std::string device_token(64, 'd');
  service.on("POST", "/auth/device", FakeReply::with(200, R"({"ok":true,"token":")" + device_token + R"("})"));
  service.on("GET", "/auth/session", FakeReply::with(200, "{}"));
  service.on("POST", std::string(kBootstrap), FakeReply::with(500, "{}"));  // no post-sync refreshes
  service.on("GET", "/connections/available?all=1", FakeReply::with(200, R"({"items":[]})"));
  service.on("GET", "/client/location-backgrounds", FakeReply::with(200, R"({"schemaVersion":1,"nodes":[]})"));
  lists.on("GET", "/sub", FakeReply::with(200, ""));
  bed.engine_bed().clock().set_ms(kStart);
  testing::install_recommended_app(bed.engine_bed());
  store::StoreData data = quiet_store();
  // Routes and photos are both stamped fresh at the clock's time. A routes request therefore shows
  // a forced refresh, and the absence of a photos request shows an unforced one.
  data.routes_updated_at = kStart;
  data.backgrounds_updated_at = kStart;
  data.records.resize(1);  // something to list, so the failed sync does not reject
  data.records[0].config_id = "imported:own";
  bed.start(std::move(data));
  // The list is added after the start because its link is sealed with the running engine's vault
  // key. The id is set before, as the sealing takes it too.
  bed.engine().with_store([&bed](store::StoreState& state) {
    store::ServerList list;
    list.id = "list:00000000000000aa";
    list.sealed_url = *store::seal_server_list_link(bed.engine().vault_key(), list.id, "https://lists.zorv.test/sub");
    // Fresh as well, so the one request the list host gets below is owed to the forced refresh.
    list.fetched_at = kStart;
    state.data.server_lists.push_back(list);
  });

  const startup::CommandAnswer answer = bed.invoke("refresh_locations");

  ASSERT_TRUE(answer.ok) << answer.json;
  std::vector<std::string> targets;
  for (const auto& request : service.requests()) targets.push_back(request.target);
  // The full sequence is compared, so an extra or reordered request to this host fails the test.
  // The routes request must be the last one, since the token check below reads back().
  EXPECT_EQ(targets, (std::vector<std::string>{"/auth/device", std::string(kBootstrap), "/auth/session",
                                               "/connections/available?all=1"}));
  const auto routes = service.requests().back();
  EXPECT_TRUE(routes.header("authorization") == "Bearer " + device_token);
  EXPECT_EQ(requests_to(service, "/client/location-backgrounds"), 0u);
  EXPECT_EQ(lists.request_count(), 1u);
  EXPECT_EQ(answer_json(answer)["split"]["recommendation"].size(), 1u);  // filled
}

}  // namespace
}  // namespace zorv::commands
