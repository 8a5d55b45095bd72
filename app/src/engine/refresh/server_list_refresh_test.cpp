/*
 * Runs the list refresh and the single fetch against fake hosts and checks what ends up in the
 * store or on the wire. The bed can store one list with a sealed address and one old record; a
 * test then sets the host's reply, runs the refresh and reads the store back. Covered are
 * successes and failures, freshness and force, a list deleted in the middle of its fetch, and the
 * choice between the API client and a direct fetch.
 */
#include "engine/refresh/server_list_refresh.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "engine/service_test_support.hpp"
#include "server_lists/list_test_links.hpp"
#include "store/server_list_link.hpp"
#include "store/stored_records.hpp"
#include "testing/wait_until.hpp"
#include "zorv/deployment.hpp"

namespace zorv::engine {
namespace {

using namespace std::chrono_literals;
using namespace testing;
using zorv::testing::FakeReply;

constexpr std::string_view kListId = "list:00000000000000aa";

// Only records of the test list count, in the order in which the store holds them.
std::vector<std::string> list_config_ids(const store::StoreData& data) {
  std::vector<std::string> ids;
  for (const ConfigRecord& r : data.records) {
    if (r.server_list_id == kListId) ids.push_back(r.config_id);
  }
  return ids;
}

// The order of the members matters: `lists` is initialised from `services`, so `services` has to
// be declared first.
struct ListBed {
  ServiceBed services;
  zorv::testing::FakeService& lists = services.bed.service("lists.zorv.test");
  std::shared_ptr<Engine> engine;

  // One stored list at `url` with a title, one record, and `fetched_at`.
  void make_engine(const std::string& url, std::optional<std::int64_t> fetched_at = std::nullopt) {
    // The engine has to exist before the list, because its vault key seals the address.
    engine = services.bed.make_engine();
    engine->with_store([&](store::StoreState& state) {
      store::ServerList list;
      list.id = kListId;
      list.sealed_url = *store::seal_server_list_link(engine->vault_key(), kListId, url);
      list.title = "Kept title";
      list.fetched_at = fetched_at;
      state.data.server_lists.push_back(list);
      ConfigRecord record;
      // This record stands for an earlier fetch. A count of 1 after a failure means it was kept;
      // after a success it has to be gone.
      record.config_id = std::string(kListId) + ":old";
      record.server_list_id = std::string(kListId);
      state.data.records.push_back(record);
    });
  }

  const store::ServerList& list_in(const store::StoreData& data) const { return data.server_lists.front(); }
};

TEST(RefreshServerLists, WritesEachOutcomeIntoTheList) {
  struct Case {
    const char* name;
    FakeReply reply;
    std::optional<std::string> last_error;
    std::size_t records;
    std::optional<std::string> title;
  };
  // 600 * 1024 = 614'400 bytes, more than 512 KiB (524'288). The 404 must still decide the
  // outcome, whatever the size of its body.
  const std::string big(600 * 1024, 'x');
  // A success replaces the title as well, here with none, while both failures keep it. The junk
  // line yields no record and does not spoil the two links before it, hence 2.
  const Case cases[] = {
      {"success replaces the records", FakeReply::with(200, server_lists::testing::vless_lines(2) + "junk\n"),
       std::nullopt, 2, std::nullopt},
      {"404 with a body over 512 KiB: records removed, title kept", FakeReply::with(404, big), "INVALID_LINK", 0,
       "Kept title"},
      {"500 keeps the records", FakeReply::with(500), "UNREACHABLE", 1, "Kept title"},
      {"empty success leaves no record", FakeReply::with(200, ""), std::nullopt, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own bed, so records and replies of one cannot leak into the next.
    ListBed bed;
    bed.lists.on("GET", "/sub", c.reply);
    // Without a `fetched_at` the list counts as never fetched and is due without force.
    bed.make_engine("https://lists.zorv.test/sub");
    bed.services.bed.run(refresh_server_lists(*bed.engine, false));

    const store::StoreData saved = saved_store(*bed.engine);
    ASSERT_EQ(saved.server_lists.size(), 1u);
    const store::ServerList& list = bed.list_in(saved);
    EXPECT_EQ(list.last_error, c.last_error);
    EXPECT_EQ(list.fetched_at, bed.services.bed.clock().now_ms());
    EXPECT_EQ(list_config_ids(saved).size(), c.records);
    EXPECT_EQ(list.title, c.title);
  }
}

TEST(RefreshServerLists, FreshListsOnlyWhenForced) {
  ListBed bed;
  bed.lists.on("GET", "/sub", FakeReply::with(200, server_lists::testing::vless_lines(1)));
  // 43'200'000 ms are 12 hours. They are taken from a new FakeClock, so the age is exact only
  // while the bed's clock starts at the same time.
  bed.make_engine("https://lists.zorv.test/sub", zorv::testing::FakeClock{}.now_ms() - 43'200'000);
  bed.services.bed.run(refresh_server_lists(*bed.engine, false));
  EXPECT_EQ(bed.lists.request_count(), 0u) << "fetched exactly 12 hours ago: fresh";
  bed.services.bed.run(refresh_server_lists(*bed.engine, true));
  EXPECT_EQ(bed.lists.request_count(), 1u);
}

TEST(RefreshServerLists, ListDeletedDuringItsFetchStaysDeleted) {
  ListBed bed;
  FakeReply slow = FakeReply::with(200, server_lists::testing::vless_lines(3));
  // The delay keeps the reply back so that the deletion below falls between the request and the
  // write.
  slow.delay = 300ms;
  bed.lists.on("GET", "/sub", slow);
  bed.make_engine("https://lists.zorv.test/sub");
  // The refresh runs on a thread of its own because this one has to delete the list in the
  // meantime.
  auto refresh =
      std::async(std::launch::async, [&] { bed.services.bed.run(refresh_server_lists(*bed.engine, false)); });
  // A request that has arrived proves that the list was already chosen as due. Deleting it sooner
  // would only test a refresh with nothing to do.
  ASSERT_TRUE(zorv::testing::wait_until([&] { return bed.lists.request_count() != 0; }, 10s, 5ms));
  bed.engine->with_store([](store::StoreState& state) {
    state.data.server_lists.clear();
    store::remove_list_records(state.data, kListId);
  });
  // Waits until the refresh has had its chance to write, and rethrows what it threw; only then is
  // the store worth checking.
  refresh.get();
  const store::StoreData held = held_store(*bed.engine);
  EXPECT_TRUE(held.server_lists.empty());
  EXPECT_TRUE(list_config_ids(held).empty()) << "deleted configurations must not come back";
}

TEST(FetchServerList, ShareAddressOnTheApiHostGoesThroughTheOrigins) {
  ListBed bed;
  // The prefix and 43 more characters form a token that the address parser accepts, so the fetch
  // takes the share way.
  const std::string token = std::string(deployment::kShareTokenPrefix) + std::string(43, 'k');
  bed.services.service.on("GET", "/s/" + token, FakeReply::with(200, server_lists::testing::vless_lines(1)));
  bed.services.service.on("POST", "/client/usage", FakeReply::with(200, "{}"));
  store::StoreData data;
  data.traffic_usage.days = {{"2024-05-01", 10}};
  bed.engine = bed.services.bed.make_engine(data);
  put_token(*bed.engine, kDeviceTokenName, kDeviceToken);

  const server_lists::ListResult result =
      bed.services.bed.run(fetch_server_list(*bed.engine, "https://" + api::testing::kPrimaryHost + "/s/" + token));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->entries.size(), 1u);
  const auto fetched = bed.services.requests_to("/s/" + token);
  ASSERT_EQ(fetched.size(), 1u);
  EXPECT_EQ(fetched.front().header("x-device-id"), std::string(zorv::testing::kTestDeviceId));
  (void)zorv::testing::wait_until([&] { return !bed.services.requests_to("/client/usage").empty(); }, 2s, 5ms);
  // The fetch does not wait for the report, which may arrive after the result. The wait above
  // ignores its own outcome, so a report that never came fails here.
  EXPECT_EQ(bed.services.requests_to("/client/usage").size(), 1u) << "the usage report runs as its own task";

  (void)bed.services.bed.run(
      fetch_server_list(*bed.engine, "https://" + api::testing::kPrimaryHost + "/s/" + token + "/"));
  // With the slash no share token is read from the address, so even the API host is asked
  // directly, at the target exactly as written.
  EXPECT_EQ(bed.services.requests_to("/s/" + token + "/").size(), 1u) << "a trailing slash is fetched directly";
}

}  // namespace
}  // namespace zorv::engine
