/*
 * Drives the add and delete flows directly, with a StepsRecorder that notes the calls and supplies
 * the fetch's answer. The tests compare those calls, the returned code and the engine's store, so
 * they show both what a flow did and what it left undone. The connection state is written into the
 * view by hand, as no tunnel is ever started.
 */
#include "commands/server_list_command_flow.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/config_steps_recorder.hpp"
#include "engine/configs/config_change_code.hpp"
#include "engine/configs/import_test_fixtures.hpp"
#include "engine/configs/server_list_changes.hpp"
#include "engine/engine.hpp"
#include "engine/testing/engine_test_bed.hpp"
#include "import/import_config.hpp"
#include "store/server_list_link.hpp"

namespace zorv::commands {
namespace {

using engine::ConnectionStatus;
using testing::StepsRecorder;

constexpr std::string_view kLink = "https://lists.example/sub";

store::ParsedServerList two_entries() {
  store::ParsedServerList list;
  for (int n = 1; n <= 2; ++n) {
    list.entries.push_back(*importer::import_config(engine::testing::trojan_link(n)));
  }
  return list;
}

// Success becomes "ok", so that one comparison covers both outcomes and a failure prints its code.
std::string code_of(const Result<void>& result) { return result ? "ok" : std::string(result.error().code.text()); }

class ServerListFlowTest : public ::testing::Test {
 protected:
  store::StoreData stored() {
    return engine->with_store([](const store::StoreState& s) { return s.data; });
  }
  void set_status(ConnectionStatus status, std::optional<std::string> config_id) {
    engine->with_view([&](engine::ConnectionView& v) {
      v.status = status;
      v.config_id = std::move(config_id);
    });
  }

  zorv::engine::testing::EngineTestBed bed;
  // Must stay below the bed: members are initialised in order of declaration, and this one is made
  // by the bed.
  std::shared_ptr<engine::Engine> engine = bed.make_engine();
  StepsRecorder recorder;
};

TEST_F(ServerListFlowTest, RefusalsBeforeTheStoreLeaveItAlone) {
  struct Case {
    std::string_view name, link;
    // Empty where the link is refused before the fetch, so there is no answer to prepare.
    std::optional<Result<store::ParsedServerList>> fetch;
    std::string_view want;
    std::vector<std::string> calls;
  };
  const std::string fetch_call = "fetch " + std::string(kLink);
  // Has no entries, only a count of skipped ones, which must be refused just like an empty list.
  store::ParsedServerList skipped_only;
  skipped_only.skipped = 3;
  const Case cases[] = {
      {"not a list link", "http://lists.example/sub", std::nullopt, "NOT_A_LIST_LINK", {}},
      {"fetch code passes up",
       kLink,
       Result<store::ParsedServerList>(Error{engine::ConfigChangeCode::kNotFound, {}}),
       "NOT_FOUND",
       {fetch_call}},
      {"no usable entry", kLink, skipped_only, "LIST_EMPTY", {fetch_call}},
  };
  // Connected on purpose: a reconnect after a refused add would then show up among the recorded
  // calls.
  set_status(ConnectionStatus::kConnected, "de-1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recorder.clear();
    if (c.fetch) recorder.answer_fetch(*c.fetch);
    EXPECT_EQ(code_of(bed.run(add_server_list_flow(engine, std::string(c.link), recorder.steps()))), c.want);
    EXPECT_EQ(recorder.calls(), c.calls);
  }
  EXPECT_EQ(stored(), store::StoreData{});
}

TEST_F(ServerListFlowTest, AddSelectsTheFirstEntryAndReconnectsWhenConnected) {
  recorder.answer_fetch(two_entries());
  set_status(ConnectionStatus::kConnected, "de-1");
  ASSERT_EQ(code_of(bed.run(add_server_list_flow(engine, std::string(kLink), recorder.steps()))), "ok");
  // The country refresh is started but not awaited, so it may be recorded after the flow has
  // returned, before or after the reconnect. Hence the wait for all three calls and the sorted
  // comparison.
  recorder.wait_for(3);
  EXPECT_EQ(recorder.sorted_calls(),
            (std::vector<std::string>{"fetch " + std::string(kLink), "reconnect", "refresh_ip_countries"}));
  const store::StoreData data = stored();
  ASSERT_EQ(data.records.size(), 2u);
  EXPECT_EQ(data.selection, store::Selection::imported(data.records[0].config_id));
}

TEST_F(ServerListFlowTest, DeleteDisconnectsOnlyForItsOwnConfiguration) {
  recorder.answer_fetch(two_entries());
  ASSERT_EQ(code_of(bed.run(add_server_list_flow(engine, std::string(kLink), recorder.steps()))), "ok");
  const std::string list_id = store::server_list_id(kLink);
  const std::string second = stored().records[1].config_id;
  // Only two calls, the fetch and the country refresh, as nothing is connected yet. Without the
  // wait a late refresh could land in the first case's calls.
  recorder.wait_for(2);

  struct Case {
    std::string_view name;
    std::optional<std::string> in_use;
    std::string list_id;
    std::string_view want;
    std::vector<std::string> calls;
  };
  // The order matters, because the last case really deletes the list. It uses the second
  // configuration while the first is selected, which shows that being in use, not being selected,
  // causes the disconnect.
  const Case cases[] = {
      {"nothing in use", std::nullopt, "list:0000000000000000", "NOT_FOUND", {}},
      {"a configuration of no list", "de-1", list_id + "x", "NOT_FOUND", {}},
      {"its own configuration, not selected", second, list_id, "ok", {"disconnect"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recorder.clear();
    set_status(ConnectionStatus::kConnected, c.in_use);
    EXPECT_EQ(code_of(bed.run(delete_server_list_flow(engine, c.list_id, recorder.steps()))), c.want);
    EXPECT_EQ(recorder.calls(), c.calls);
  }
  const store::StoreData data = stored();
  EXPECT_TRUE(data.server_lists.empty());
  EXPECT_TRUE(data.records.empty());
  // The selected configuration went with the list, so the selection falls back to automatic.
  EXPECT_EQ(data.selection, store::Selection::automatic());
  EXPECT_EQ(engine->read_connection_status(), ConnectionStatus::kIdle);
}

}  // namespace
}  // namespace zorv::commands
