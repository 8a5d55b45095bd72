/*
 * Runs the ranked walk against a fake daemon, fake list host and fake clock, and checks how each
 * way of ending shows in the connection view, the stored selection and the number of start
 * requests. store_list gives the engine a server list with its records already built, so a test
 * can rank nodes without fetching first. Each test raises the connect generation itself and hands
 * it to the walk, the part connect_selection plays in the program. The tests that need a
 * successful or daemon-refused connect use OptimalBed.
 */
#include "engine/connect/connect_optimal.hpp"

#include <gtest/gtest.h>

#include "engine/connect/connect_test_support.hpp"
#include "engine/connect/site_probes.hpp"
#include "engine/engine.hpp"
#include "engine/testing/engine_test_bed.hpp"
#include "server_lists/list_test_links.hpp"
#include "server_lists/parse_server_list.hpp"
#include "store/imported_records.hpp"
#include "store/server_list_link.hpp"
#include "testing/wait_until.hpp"

namespace zorv::engine {
namespace {

using zorv::testing::FakeReply;
using namespace testing;

constexpr std::string_view kListId = "list:00000000000000bb";

// A list of `links` lines at lists.zorv.test/sub, fetched just now, its records built; the
// service's own when `zorv`.
void store_list(Engine& engine, int links, bool zorv, std::int64_t now) {
  // Everything happens in one with_store call: the list has to be in server_lists with its sealed
  // link before the records are built for its id.
  engine.with_store([&](store::StoreState& state) {
    store::ServerList list;
    list.id = kListId;
    list.sealed_url = *store::seal_server_list_link(engine.vault_key(), kListId, "https://lists.zorv.test/sub");
    list.zorv = zorv;
    list.fetched_at = now;
    state.data.server_lists.push_back(list);
    // The lines go through the same parser as a fetched reply, so the records are built from
    // parsed entries rather than written by hand.
    api::TextReply reply{200, {}, server_lists::testing::vless_lines(links), false};
    ASSERT_TRUE(store::build_imported_records(state.data, engine.vault_key(), kListId,
                                              *server_lists::parse_server_list(reply), now));
  });
}

std::size_t count_starts(testing::EngineTestBed& bed) {
  std::size_t starts = 0;
  for (const std::string& line : bed.helper().request_lines()) {
    // The quotes belong to the pattern: it matches the whole JSON string, not a longer word that
    // merely contains it.
    if (line.find("\"start\"") != std::string::npos) ++starts;
  }
  return starts;
}

// With the zorv flag off the two stored records rank as no node. The walk ranks, refreshes, ranks
// again and leaves the loop without an attempt, which is why the view has the general location
// message and no start was sent.
TEST(ConnectOptimal, NothingRankedRefreshesTheListsOnceThenFails) {
  testing::EngineTestBed bed;
  zorv::testing::FakeService& lists = bed.service("lists.zorv.test");
  lists.on("GET", "/sub", FakeReply::with(200, server_lists::testing::vless_lines(2)));
  auto engine = bed.make_engine();
  store_list(*engine, 2, false, bed.clock().now_ms());
  const std::uint64_t generation = engine->raise_connect_generation();

  bed.run(connect_optimal(*engine, OptimalWalk{.generation = generation}));
  EXPECT_EQ(lists.request_count(), 1u) << "one forced refresh, though the list is fresh";
  const ConnectionView view = engine->with_view([](const ConnectionView& v) { return v; });
  EXPECT_EQ(view.status, ConnectionStatus::kFailed);
  EXPECT_EQ(view.error_code, "NO_CONFIG_FOR_LOCATION");
  EXPECT_EQ(view.error, "location is unavailable");
  EXPECT_EQ(count_starts(bed), 0u);
}

// The second raise makes the walk's generation stale before its first pass, so it returns at the
// top of the loop. The status staying idle, not failed, shows that the view was left alone.
TEST(ConnectOptimal, AChangedGenerationEndsTheWalkSilently) {
  testing::EngineTestBed bed;
  auto engine = bed.make_engine();
  store_list(*engine, 1, true, bed.clock().now_ms());
  const std::uint64_t generation = engine->raise_connect_generation();
  engine->raise_connect_generation();  // a disconnect came first
  bed.run(connect_optimal(*engine, OptimalWalk{.generation = generation}));
  EXPECT_EQ(engine->read_connection_status(), ConnectionStatus::kIdle);
  EXPECT_EQ(count_starts(bed), 0u);
}

// Two nodes are stored, so a second candidate exists. After the first refusal the clock stands 31
// s past the beginning, beyond the 30 s budget, and the walk stops with that candidate untried.
TEST(ConnectOptimal, NoSecondAttemptAfterTheBudget) {
  testing::EngineTestBed bed;
  auto engine = bed.make_engine();
  store_list(*engine, 2, true, bed.clock().now_ms());
  // The daemon refuses the start, and the refusal arrives 31 s into the walk.
  bed.helper().script([&bed](std::string_view line) {
    // Only a start moves the clock; other commands are refused without costing any of the budget.
    if (line.find("\"start\"") != std::string_view::npos) bed.clock().set_ms(bed.clock().now_ms() + 31'000);
    return zorv::testing::HelperReply::of(helper_protocol::build_error_reply(
        helper_protocol::HelperErrorCode::kTunnelFailed, "sing-box would not start"));
  });
  const std::uint64_t generation = engine->raise_connect_generation();
  bed.run(connect_optimal(*engine, OptimalWalk{.generation = generation}));
  EXPECT_EQ(count_starts(bed), 1u);
  EXPECT_EQ(engine->read_connection_status(), ConnectionStatus::kFailed);
}

// A bed whose probes pass and whose site-probe hosts answer, with the service's own list of
// `links` nodes stored.
struct OptimalBed : ConnectBed {
  std::shared_ptr<Engine> engine;

  explicit OptimalBed(int links) {
    for (const char* host : {"web.whatsapp.com", "www.roblox.com", "www.instagram.com"}) {
      bed.service(host).on("GET", "/", FakeReply::with(200));
    }
    engine = make_engine_with_account_token();
    store_list(*engine, links, true, bed.clock().now_ms());
  }
};

TEST(ConnectOptimal, ASuccessSelectsTheConfigurationAndMarksItsNode) {
  OptimalBed o{2};
  // The walk is given no location key, so this id is never looked up. It is only the old value
  // that a success has to replace.
  o.engine->with_store([](store::StoreState& state) { state.data.selection = store::Selection::location("x"); });
  const std::uint64_t generation = o.engine->raise_connect_generation();

  o.bed.run(connect_optimal(*o.engine, OptimalWalk{.generation = generation}));

  const ConnectionView view = view_of(*o.engine);
  ASSERT_EQ(view.status, ConnectionStatus::kConnected);
  ASSERT_TRUE(view.config_id);
  EXPECT_EQ(held_store(*o.engine).selection, store::Selection::imported(*view.config_id));
  EXPECT_EQ(count_starts(o.bed), 1u);

  // The network profile task probes the sites after its pause and marks the node it was given.
  ASSERT_TRUE(o.bed.clock().wait_for_sleepers(1));
  // The task must already be sleeping when the clock moves. Had the clock been advanced first, the
  // pause would begin at the later time and nothing would end it.
  o.bed.clock().advance_ms(std::chrono::milliseconds(kSiteProbeDelay).count());
  const std::string mark = site_mark_key(profile_id(*o.engine), view.name.value_or("?"));
  // The mark is written by a task of its own after connect_optimal has returned, so the test polls
  // for it.
  ASSERT_TRUE(zorv::testing::wait_until([&] { return held_store(*o.engine).site_marks.contains(mark); },
                                        std::chrono::seconds{10}))
      << mark;
  // The fake clock stands still after the advance, so the time of the mark can be compared
  // exactly.
  EXPECT_EQ(held_store(*o.engine).site_marks.at(mark).opened_at, o.bed.clock().now_ms());
}

// The two cases stop at different points. Denied access is found at the top of the loop, before
// any start; a busy daemon is found by the first start and is fatal, so the second node is not
// tried as it would be after an ordinary failure.
TEST(ConnectOptimal, DeniedAccessAndAnUnusableDaemonEndTheWalk) {
  struct Case {
    std::string_view name;
    std::function<void(OptimalBed&)> arrange;
    std::string_view code;
    std::size_t starts;
  };
  const Case cases[] = {
      {"access denied",
       [](OptimalBed& o) {
         o.engine->with_store([](store::StoreState& state) { state.data.managed_access_denied = true; });
       },
       "NO_ACTIVE_SUBSCRIPTION", 0},
      {"daemon busy with another tunnel",
       [](OptimalBed& o) {
         o.bed.helper().refuse_starts(std::pair{helper_protocol::HelperErrorCode::kTunnelBusy, "busy"});
       },
       "TUNNEL_BUSY", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new bed for each case keeps the denial flag and the count of starts from carrying over.
    OptimalBed o{2};
    c.arrange(o);
    const store::Selection before = held_store(*o.engine).selection;
    const std::uint64_t generation = o.engine->raise_connect_generation();

    o.bed.run(connect_optimal(*o.engine, OptimalWalk{.generation = generation}));

    const ConnectionView view = view_of(*o.engine);
    EXPECT_EQ(view.status, ConnectionStatus::kFailed);
    EXPECT_EQ(view.error_code, c.code);
    EXPECT_EQ(count_starts(o.bed), c.starts) << "no second node after the daemon refused to be used";
    EXPECT_EQ(held_store(*o.engine).selection, before);
    // The success test shows the profile task as a sleeper on this clock. Its absence can only be
    // waited out, hence the short limit of 200 ms.
    EXPECT_FALSE(o.bed.clock().wait_for_sleepers(1, std::chrono::milliseconds{200})) << "no network profile task";
  }
}

}  // namespace
}  // namespace zorv::engine
