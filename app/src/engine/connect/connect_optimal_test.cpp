#include "engine/connect/connect_optimal.hpp"

#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "store/server_list_link.hpp"
#include "server_lists/list_test_links.hpp"
#include "server_lists/parse_server_list.hpp"
#include "store/imported_records.hpp"
#include "testing/engine_test_bed.hpp"

namespace zorv::engine {
namespace {

using testing::FakeReply;

constexpr std::string_view kListId = "list:00000000000000bb";

// A list of `links` lines at lists.zorv.test/sub, fetched just now, its records built; the
// service's own when `zorv`.
void store_list(Engine& engine, int links, bool zorv, std::int64_t now) {
  engine.with_store([&](store::StoreState& state) {
    store::ServerList list;
    list.id = kListId;
    list.sealed_url = *store::seal_server_list_link(engine.vault_key(), kListId, "https://lists.zorv.test/sub");
    list.zorv = zorv;
    list.fetched_at = now;
    state.data.server_lists.push_back(list);
    api::TextReply reply{200, {}, server_lists::test_links::vless_lines(links), false};
    ASSERT_TRUE(store::build_imported_records(state.data, engine.vault_key(), kListId,
                                              *server_lists::parse_server_list(reply), now));
  });
}

std::size_t start_requests(testing::EngineTestBed& bed) {
  std::size_t starts = 0;
  for (const std::string& line : bed.helper().request_lines()) {
    if (line.find("\"start\"") != std::string::npos) ++starts;
  }
  return starts;
}

TEST(ConnectOptimal, NothingRankedRefreshesTheListsOnceThenFails) {
  testing::EngineTestBed bed;
  testing::FakeService& lists = bed.service("lists.zorv.test");
  lists.on("GET", "/sub", FakeReply::with(200, server_lists::test_links::vless_lines(2)));
  auto engine = bed.make_engine();
  store_list(*engine, 2, false, bed.clock().now_ms());
  const std::uint64_t generation = engine->raise_connect_generation();

  bed.run(connect_optimal(*engine, OptimalWalk{.generation = generation}));
  EXPECT_EQ(lists.request_count(), 1u) << "one forced refresh, though the list is fresh";
  const ConnectionView view = engine->with_view([](const ConnectionView& v) { return v; });
  EXPECT_EQ(view.status, ConnectionStatus::kFailed);
  EXPECT_EQ(view.error_code, "NO_CONFIG_FOR_LOCATION");
  EXPECT_EQ(view.error, "location is unavailable");
  EXPECT_EQ(start_requests(bed), 0u);
}

TEST(ConnectOptimal, AChangedGenerationEndsTheWalkSilently) {
  testing::EngineTestBed bed;
  auto engine = bed.make_engine();
  store_list(*engine, 1, true, bed.clock().now_ms());
  const std::uint64_t generation = engine->raise_connect_generation();
  engine->raise_connect_generation();  // a disconnect came first
  bed.run(connect_optimal(*engine, OptimalWalk{.generation = generation}));
  EXPECT_EQ(engine->read_connection_status(), ConnectionStatus::kIdle);
  EXPECT_EQ(start_requests(bed), 0u);
}

TEST(ConnectOptimal, NoSecondAttemptAfterTheBudget) {
  testing::EngineTestBed bed;
  auto engine = bed.make_engine();
  store_list(*engine, 2, true, bed.clock().now_ms());
  // The daemon refuses the start, and the refusal arrives 31 s into the walk.
  bed.helper().script([&bed](std::string_view line) {
    if (line.find("\"start\"") != std::string_view::npos) bed.clock().set_ms(bed.clock().now_ms() + 31'000);
    return testing::HelperReply::of(helper_protocol::build_error_reply(
        helper_protocol::HelperErrorCode::kTunnelFailed, "sing-box would not start"));
  });
  const std::uint64_t generation = engine->raise_connect_generation();
  bed.run(connect_optimal(*engine, OptimalWalk{.generation = generation}));
  EXPECT_EQ(start_requests(bed), 1u);
  EXPECT_EQ(engine->read_connection_status(), ConnectionStatus::kFailed);
}

}  // namespace
}  // namespace zorv::engine
