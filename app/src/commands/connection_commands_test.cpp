/*
 * Runs select, connect and disconnect by name with JSON arguments and checks both the answer and
 * what stays behind: the store in memory and on disk, the prompt, the connection status and the
 * reconnect generation. Each test starts its bed on the same three-record store, whose failure
 * streak begins at 3 so that a reset, or its absence, shows. The select tests follow the command's
 * stages: bad arguments, unknown targets, accepted selections, a failed save, and the reconnect
 * that a change may cause.
 */
#include "commands/connection_commands.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "commands/command_test_fixtures.hpp"
#include "commands/testing/command_test_bed.hpp"
#include "store/data_dir.hpp"
#include "store/store_file.hpp"

namespace zorv::commands {
namespace {

using testing::answer_json;
using testing::CommandTestBed;

// A service list with one Berlin node, a managed configuration and a user's own one.
store::StoreData selection_store() {
  store::StoreData data;
  store::ServerList service;
  service.id = "list:zorv";
  service.zorv = true;
  data.server_lists = {service};
  // Just the first record names the service list, so selecting it yields a location group while
  // selecting the managed one yields null.
  data.records.resize(3);
  data.records[0].config_id = "listed";
  data.records[0].server_list_id = "list:zorv";
  // No country code is set here, so the expected group key ending in DE has to come from this
  // name. The node's source id, node:list:zorv:🇩🇪 Berlin, stops before the " · 1".
  data.records[0].display_name = "🇩🇪 Berlin · 1";
  data.records[1].config_id = "managed";
  data.records[1].origin = RecordOrigin::kZorvManaged;
  data.records[2].config_id = "own";
  data.failure_streak = {"location-v1:country:DE", 3};
  return data;
}

// Pastes the selection in as raw text instead of building a json object, because an object cannot
// hold the same key twice and the duplicate-field cases need exactly that.
std::string select_args(std::string_view selection) { return R"({"selection":)" + std::string(selection) + "}"; }

TEST(SelectCommand, ArgumentErrorsComeBeforeTheCheck) {
  CommandTestBed bed;
  bed.start(selection_store());
  // In order: a location without its id, an unknown mode, a bare string, a number, a repeated
  // `mode` and a repeated `id`. The last one names an existing record, so the repetition alone
  // must refuse it.
  for (std::string_view selection :
       {R"({"mode":"location"})", R"({"mode":"nearest","id":"x"})", R"("auto")", "5",
        R"({"mode":"auto","mode":"auto"})", R"({"mode":"imported","id":"own","id":"own"})"}) {
    SCOPED_TRACE(selection);
    const startup::CommandAnswer answer = bed.invoke("select", select_args(selection));
    EXPECT_FALSE(answer.ok);
    // rfind with position 0 can match at the start alone, which makes this a prefix check; the
    // reason after the colon is left open.
    EXPECT_EQ(answer_json(answer).get<std::string>().rfind("invalid args `selection` for command `select`: ", 0), 0u)
        << answer.json;
  }
  EXPECT_EQ(bed.engine().reconnect_generation(), 0u);
  // Here the first `id` comes before `mode`, so the repetition must be noticed whatever the member
  // order. The full message is compared this time.
  EXPECT_EQ(answer_json(bed.invoke("select", select_args(R"({"id":"own","mode":"imported","id":"own"})"))),
            "invalid args `selection` for command `select`: duplicate field `id`");
}

TEST(SelectCommand, UnknownSelectionsChangeNothing) {
  CommandTestBed bed;
  bed.start(selection_store());
  // These are well formed but name nothing: no such record, no such location, and a key with the
  // prefix location-v2. A location-v1 key is accepted in the next test even when no location
  // carries it.
  for (std::string_view selection : {R"({"mode":"imported","id":"nope"})", R"({"mode":"location","id":"nothing"})",
                                     R"({"mode":"location","id":"location-v2:country:de"})"}) {
    SCOPED_TRACE(selection);
    const startup::CommandAnswer answer = bed.invoke("select", select_args(selection));
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.json, R"("UNKNOWN_SELECTION")");
  }
  EXPECT_EQ(bed.engine().reconnect_generation(), 0u);
  bed.engine().with_store([](const store::StoreState& state) {
    EXPECT_EQ(state.data.selection, store::Selection::automatic());
    EXPECT_EQ(state.data.failure_streak.count, 3u);
  });
}

// Each accepted selection is stored as given (not resolved), saved, raises the reconnect
// generation (also when unchanged), resets the streak and clears the prompt.
TEST(SelectCommand, AcceptedSelectionsAreStoredAsGiven) {
  struct Case {
    std::string_view name, selection;
    store::Selection stored;
    // The `selectionGroup` expected in the answer; nullptr compares equal to JSON null.
    nlohmann::json group;
  };
  // The rows share one bed and run in order: "the same again" counts as unchanged because the row
  // before it stored the same selection.
  const Case kCases[] = {
      {"a key that no location carries", R"({"mode":"location","id":"location-v1:country:zz"})",
       store::Selection::location("location-v1:country:zz"), "location-v1:country:zz"},
      {"a location by its source id", R"({"mode":"location","id":"node:list:zorv:🇩🇪 Berlin"})",
       store::Selection::location("node:list:zorv:🇩🇪 Berlin"), "location-v1:country:DE"},
      {"a service-managed configuration", R"({"mode":"imported","id":"managed"})",
       store::Selection::imported("managed"), nullptr},
      {"a configuration of a service list", R"({"mode":"imported","id":"listed"})",
       store::Selection::imported("listed"), "location-v1:country:DE"},
      {"the same again", R"({"mode":"imported","id":"listed"})", store::Selection::imported("listed"),
       "location-v1:country:DE"},
      {"auto", R"({"mode":"auto"})", store::Selection::automatic(), nullptr},
  };
  CommandTestBed bed;
  testing::install_recommended_app(bed.engine_bed());
  bed.start(selection_store());
  std::uint64_t generation = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The previous row cleared the prompt and the streak, so both are set again; otherwise later
    // rows would pass without any clearing.
    bed.engine().with_prompt([](auto& prompt) { prompt = engine::ConnectPrompt{"REPEATED_FAILURES", "l", "L"}; });
    bed.engine().with_store([](store::StoreState& state) { state.data.failure_streak = {"l", 2}; });

    const startup::CommandAnswer answer = bed.invoke("select", select_args(c.selection));
    ASSERT_TRUE(answer.ok) << answer.json;
    const nlohmann::json state = answer_json(answer);
    EXPECT_EQ(state["selectionGroup"], c.group);
    EXPECT_EQ(state["prompt"], nullptr);
    EXPECT_EQ(state["split"]["recommendation"].size(), 1u);
    // The expected count is raised before the comparison, so the first row wants 1 and the sixth
    // wants 6, with the unchanged selection counted too.
    EXPECT_EQ(bed.engine().reconnect_generation(), ++generation);

    // Reads the store back from disk, since the engine's memory would look the same if the save
    // had been left out.
    const store::StoreState saved = store::load_store(bed.engine_bed().root() / "data" / store::kDataDirName);
    EXPECT_EQ(saved.data.selection, c.stored);
    EXPECT_EQ(saved.data.failure_streak, FailureStreak{});
  }
}

// The change stays in memory; the prompt stays, as nothing was saved.
TEST(SelectCommand, AFailedSaveRejectsAndKeepsTheChangeInMemory) {
  CommandTestBed bed;
  bed.start(selection_store());
  // A regular file takes the place of the data folder, so the store can no longer be written below
  // that path and the save fails.
  const std::filesystem::path data_dir = bed.engine_bed().root() / "data" / store::kDataDirName;
  std::filesystem::remove_all(data_dir);
  testing::write_fixture_file(data_dir, "a file where the folder was");
  bed.engine().with_prompt([](auto& prompt) { prompt = engine::ConnectPrompt{"REPEATED_FAILURES", "l", "L"}; });

  const startup::CommandAnswer answer = bed.invoke("select", select_args(R"({"mode":"imported","id":"own"})"));
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.json, R"("STORE_FAILED")");
  // The generation has risen although the save failed: raising it does not depend on the save's
  // result.
  EXPECT_EQ(bed.engine().reconnect_generation(), 1u);
  bed.engine().with_store([](const store::StoreState& state) {
    EXPECT_EQ(state.data.selection, store::Selection::imported("own"));
    EXPECT_EQ(state.data.failure_streak, FailureStreak{});
  });
  EXPECT_TRUE(bed.engine().with_prompt([](const auto& prompt) { return prompt.has_value(); }));
}

// With no daemon to reach: the failure is in the snapshot, never a rejection.
TEST(ConnectCommands, FailuresAreInTheSnapshot) {
  CommandTestBed bed;
  // With one recommended app installed, a filled recommendation has one entry, which tells it
  // apart from the empty list that disconnect answers.
  testing::install_recommended_app(bed.engine_bed());
  bed.start(selection_store());

  const startup::CommandAnswer disconnected = bed.invoke("disconnect", "null");
  ASSERT_TRUE(disconnected.ok) << disconnected.json;
  const nlohmann::json after_disconnect = answer_json(disconnected);
  EXPECT_EQ(after_disconnect["connection"]["status"], "failed");
  EXPECT_EQ(after_disconnect["connection"]["errorCode"], "HELPER_UNAVAILABLE");
  // Disconnect leaves the recommendation empty even though an app is there to recommend; connect
  // below fills it.
  EXPECT_EQ(after_disconnect["split"]["recommendation"], nlohmann::json::array());

  const startup::CommandAnswer connected = bed.invoke("connect", R"({"retrySelectedLocation":true})");
  ASSERT_TRUE(connected.ok) << connected.json;
  const nlohmann::json after_connect = answer_json(connected);
  EXPECT_EQ(after_connect["connection"]["status"], "failed");
  EXPECT_EQ(after_connect["split"]["recommendation"].size(), 1u);
}

// Only a changed selection while exactly connected reconnects; here the reconnect fails at once
// (no network), which shows that it ran.
TEST(SelectCommand, ReconnectsOnlyAChangedSelectionWhileConnected) {
  struct Case {
    std::string_view name;
    engine::ConnectionStatus status;
    std::string_view selection;
    std::string_view status_after;
  };
  // The store sets no selection, so it starts as automatic and {"mode":"auto"} is the unchanged
  // case. While connecting, a change is stored but the status stays as it was.
  const Case kCases[] = {
      {"changed while connected", engine::ConnectionStatus::kConnected, R"({"mode":"imported","id":"own"})", "failed"},
      {"unchanged while connected", engine::ConnectionStatus::kConnected, R"({"mode":"auto"})", "connected"},
      {"changed while connecting", engine::ConnectionStatus::kConnecting, R"({"mode":"imported","id":"own"})",
       "connecting"},
      {"changed after a failure", engine::ConnectionStatus::kFailed, R"({"mode":"imported","id":"own"})", "failed"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new bed for each row, because the selection and status left by one row would decide
    // whether the next counts as changed or connected.
    CommandTestBed bed;
    bed.start(selection_store());
    // Only the view is set and no tunnel exists, so a reconnect that runs has to end in "failed".
    bed.engine().with_view([&](engine::ConnectionView& view) { view.status = c.status; });
    const startup::CommandAnswer answer = bed.invoke("select", select_args(c.selection));
    ASSERT_TRUE(answer.ok) << answer.json;
    EXPECT_EQ(answer_json(answer)["connection"]["status"], c.status_after);
  }
}

}  // namespace
}  // namespace zorv::commands
