#include "commands/refresh_commands.hpp"

#include <gtest/gtest.h>

#include "api/api_test_support.hpp"
#include "commands/testing/command_test_bed.hpp"
#include "testing/fake_service.hpp"

namespace zorv::commands {
namespace {

using api::test_support::kPrimaryHost;
using api::test_support::kSecondaryHost;
using testing::answer_json;
using testing::CommandTestBed;
using zorv::testing::FakeReply;
using zorv::testing::FakeService;

constexpr std::string_view kBootstrap = "/api/v2/configs/bootstrap";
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
  for (const auto& request : service.requests()) count += request.target == target ? 1 : 0;
  return count;
}

TEST(SyncCatalogCommand, RejectsWithTheSyncsCodeUnchanged) {
  CommandTestBed bed;
  refuse_service(bed);
  bed.start(quiet_store());
  const startup::CommandAnswer answer = bed.invoke("sync_catalog");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.json, R"("API_UNAVAILABLE")");
  EXPECT_EQ(answer_json(bed.invoke("get_state"))["sync"]["error"], "API_UNAVAILABLE");
}

TEST(RefreshSubscriptionCommand, AnswersFromTheDeviceLogin) {
  struct Case {
    std::string_view name;
    FakeReply login;
    bool ok;
    std::string_view answer;
    std::size_t syncs;
  };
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
    service.on("POST", std::string(kBootstrap), FakeReply::with(500, "{}"));
    bed.engine_bed().clock().set_ms(kStart);
    store::StoreData data = quiet_store();
    if (c.synced_ago_ms) data.catalog_synced_at = kStart - *c.synced_ago_ms;
    bed.start(std::move(data));
    const startup::CommandAnswer answer = bed.invoke("refresh_if_stale");
    ASSERT_TRUE(answer.ok) << answer.json;
    EXPECT_EQ(answer_json(answer)["split"]["recommendation"], nlohmann::json::array());
    EXPECT_EQ(service.requests().empty(), c.syncs == 0);
    EXPECT_EQ(answer_json(answer)["sync"]["error"].is_null(), c.syncs == 0);
  }
}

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

}  // namespace
}  // namespace zorv::commands
