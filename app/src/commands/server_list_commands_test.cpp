/*
 * Invokes the server-list commands by name with JSON arguments, so that argument reading, the flow
 * and the snapshot are tested together. Tests about deletion alone put a list into the store
 * directly; those that add one use ListCommandBed, whose fake host serves the lists over the
 * engine's own fetch. Codes arrive as JSON strings, which is why the expected texts contain
 * quotes.
 */
#include "commands/server_list_commands.hpp"

#include <gtest/gtest.h>

#include <string>

#include "commands/command_test_fixtures.hpp"
#include "commands/config_command_test_support.hpp"
#include "engine/configs/import_test_fixtures.hpp"
#include "engine/configs/server_list_changes.hpp"
#include "import/import_config.hpp"
#include "store/server_list_link.hpp"

namespace zorv::commands {
namespace {

using testing::answer_json;
using testing::ConfigCommandBed;

constexpr std::string_view kListLink = "https://lists.example/sub";

// Share links by address, so that the country refresh resolves nothing.
std::string trojan_by_address(int n) {
  // The number is also the last octet of the address, so it must not exceed 255. With n = 2 the
  // name after the # is "Node 2", its space written as %20.
  return "trojan://secret" + std::to_string(n) + "@198.51.100." + std::to_string(n) + ":443#Node%20" +
         std::to_string(n);
}

store::ParsedServerList two_entries_by_address() {
  store::ParsedServerList list;
  for (int n = 1; n <= 2; ++n) list.entries.push_back(*importer::import_config(trojan_by_address(n)));
  return list;
}

std::string id_args(std::string_view id) { return nlohmann::json{{"id", id}}.dump(); }

TEST(ServerListCommands, ArgumentErrorsAndLinksThatAreNoLists) {
  ConfigCommandBed s;
  s.bed.start();
  struct Case {
    std::string_view name, command, args, want_prefix;
  };
  // Only the start of the answer is compared, so an argument case need not spell out the whole
  // message. The third case passes a link where an id is due.
  const Case cases[] = {
      {"add: no link", "add_server_list", "{}", "invalid args `link` for command `add_server_list`"},
      {"add: link not a text", "add_server_list", R"({"link":["https://h/x"]})", "invalid args `link`"},
      {"delete: no id", "delete_server_list", R"({"link":"x"})", "invalid args `id` for command `delete_server_list`"},
      {"plain http", "add_server_list", R"({"link":"http://h/x"})", "NOT_A_LIST_LINK"},
      {"user information", "add_server_list", R"({"link":"https://u@h/x"})", "NOT_A_LIST_LINK"},
      {"white space inside", "add_server_list", R"({"link":"https://h/a b"})", "NOT_A_LIST_LINK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto answer = s.bed.invoke(c.command, c.args);
    ASSERT_FALSE(answer.ok);
    EXPECT_TRUE(answer_json(answer).get<std::string>().starts_with(c.want_prefix)) << answer.json;
  }
  // None of the refusals may leave a trace in the store.
  EXPECT_EQ(s.stored(), store::StoreData{});
}

TEST(ServerListCommands, DeleteRemovesTheListItsRecordsAndTheirSelection) {
  ConfigCommandBed s;
  testing::install_recommended_app(s.bed.engine_bed());
  s.bed.start();
  // Goes past the command, so no host has to serve the list.
  ASSERT_TRUE(engine::store_fetched_server_list(s.bed.engine(), std::string(kListLink), two_entries_by_address()));
  const std::string list_id = store::server_list_id(kListLink);

  EXPECT_EQ(s.bed.invoke("delete_server_list", id_args("list:0000000000000000")).json, "\"NOT_FOUND\"");
  const auto deleted = s.bed.invoke("delete_server_list", id_args(list_id));
  ASSERT_TRUE(deleted.ok) << deleted.json;
  const nlohmann::json snapshot = answer_json(deleted);
  EXPECT_TRUE(snapshot["serverLists"].empty());
  EXPECT_TRUE(snapshot["imported"].empty());
  // Storing the list had selected its first configuration; once that record is gone the selection
  // returns to auto.
  EXPECT_EQ(snapshot["selection"], (nlohmann::json{{"mode", "auto"}}));
  EXPECT_EQ(snapshot["split"]["recommendation"].size(), 1u);  // filled
  // A repeated delete finds nothing, so it answers like an unknown id and not as a success.
  EXPECT_EQ(s.bed.invoke("delete_server_list", id_args(list_id)).json, "\"NOT_FOUND\"");
}

TEST(ServerListCommands, DeleteWhoseSaveFailsIsStoreFailed) {
  ConfigCommandBed s;
  s.bed.start();
  ASSERT_TRUE(engine::store_fetched_server_list(s.bed.engine(), std::string(kListLink), two_entries_by_address()));
  // Blocked only now, after the list was stored, so that the save that fails is the deletion's.
  engine::testing::block_store_saves(s.bed.engine());
  EXPECT_EQ(s.bed.invoke("delete_server_list", id_args(store::server_list_id(kListLink))).json, "\"STORE_FAILED\"");
  // The removal stands although its save failed: STORE_FAILED does not mean that the list is still
  // there.
  EXPECT_TRUE(s.stored().server_lists.empty());
}

// A bed whose list host serves a list of two servers at /a and /b.
struct ListCommandBed : ConfigCommandBed {
  // Built from the inherited bed, which exists by then because the base is constructed first. The
  // constructor body then scripts the host, before a test starts the bed.
  zorv::testing::FakeService& lists = bed.engine_bed().service("lists.zorv.test");
  ListCommandBed() {
    // Both paths serve the same two servers, so the lists at /a and /b differ only in their link.
    const std::string body = trojan_by_address(1) + "\n" + trojan_by_address(2) + "\n";
    lists.on("GET", "/a", zorv::testing::FakeReply::with(200, body));
    lists.on("GET", "/b", zorv::testing::FakeReply::with(200, body));
    // The port 99999 is above 65535, so the fetch succeeds but its single line is unusable.
    lists.on("GET", "/empty", zorv::testing::FakeReply::with(200, "trojan://x@198.51.100.9:99999\n"));
    lists.on("GET", "/gone", zorv::testing::FakeReply::with(404, ""));
  }
};

constexpr std::string_view kListA = "https://lists.zorv.test/a";

// Adds through a deep link, yet the list's id must equal the one computed from the plain address,
// which shows that the link was unwrapped before it was stored.
TEST(ServerListCommands, AddFetchesStoresAndSelectsTheFirstConfiguration) {
  ListCommandBed s;
  testing::install_recommended_app(s.bed.engine_bed());
  s.bed.start();
  // A deep link that wraps the address gives the same list.
  const auto added =
      s.bed.invoke("add_server_list", R"({"link":"zorv://import?url=https%3A%2F%2Flists.zorv.test%2Fa"})");
  ASSERT_TRUE(added.ok) << added.json;
  const nlohmann::json snapshot = answer_json(added);
  ASSERT_EQ(snapshot["serverLists"].size(), 1u);
  EXPECT_EQ(snapshot["serverLists"][0]["id"], store::server_list_id(kListA));
  ASSERT_EQ(snapshot["imported"].size(), 2u);
  EXPECT_EQ(snapshot["split"]["recommendation"].size(), 1u);  // filled
  const store::StoreData data = s.stored();
  EXPECT_EQ(data.selection, store::Selection::imported(data.records[0].config_id));
  // The list's link is kept sealed, so its host must not be readable in the saved file.
  EXPECT_EQ(s.store_file_text().find("lists.zorv.test"), std::string::npos);

  struct Case {
    std::string_view name, link, want;
  };
  const Case cases[] = {
      {"no usable line", "https://lists.zorv.test/empty", "LIST_EMPTY"},
      {"the fetch's own code", "https://lists.zorv.test/gone", "INVALID_LINK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(answer_json(s.bed.invoke("add_server_list", nlohmann::json{{"link", c.link}}.dump())), c.want);
  }
  // The two failed adds left the first list in place and added none.
  EXPECT_EQ(s.stored().server_lists.size(), 1u);
}

// The limit counts lists, not adds: a known link replaces its own list, so it still works when the
// store is full.
TEST(ServerListCommands, SixteenListsRefuseANewLinkButRefreshTheirOwn) {
  ListCommandBed s;
  s.bed.start();
  ASSERT_TRUE(s.bed.invoke("add_server_list", nlohmann::json{{"link", kListA}}.dump()).ok);
  s.bed.engine().with_store([](store::StoreState& state) {
    // Fifteen fillers and the list added above make sixteen. They are bare entries with just an
    // id, as only their number matters.
    for (int n = 0; n < 15; ++n) {
      store::ServerList list;
      // Pads to two digits, so 7 gives "07" and 12 gives "12", and all the ids have the same
      // length.
      list.id = "list:00000000000000" + std::string(n < 10 ? "0" : "") + std::to_string(n);
      state.data.server_lists.push_back(list);
    }
  });
  EXPECT_EQ(s.bed.invoke("add_server_list", R"({"link":"https://lists.zorv.test/b"})").json, "\"TOO_MANY_LISTS\"");
  EXPECT_EQ(s.stored().server_lists.size(), 16u);
  // The same link gives the same id, so the list is fetched again and the count stays at sixteen.
  const auto refreshed = s.bed.invoke("add_server_list", nlohmann::json{{"link", kListA}}.dump());
  EXPECT_TRUE(refreshed.ok) << refreshed.json;
  EXPECT_EQ(s.stored().server_lists.size(), 16u);
}

TEST(ServerListCommands, DeletingTheListInUseDisconnects) {
  ListCommandBed s;
  s.bed.start();
  ASSERT_TRUE(s.bed.invoke("add_server_list", nlohmann::json{{"link", kListA}}.dump()).ok);
  // The second record, while the add selected the first: the disconnect must follow the
  // configuration in use.
  const std::string in_use = s.stored().records[1].config_id;
  s.bed.engine().with_view([&](engine::ConnectionView& v) {
    v.status = engine::ConnectionStatus::kConnected;
    v.config_id = in_use;
  });
  s.bed.engine_bed().helper();

  const auto deleted = s.bed.invoke("delete_server_list", id_args(store::server_list_id(kListA)));
  ASSERT_TRUE(deleted.ok) << deleted.json;
  EXPECT_EQ(answer_json(deleted)["connection"]["status"], "idle");
  EXPECT_EQ(answer_json(deleted)["selection"], (nlohmann::json{{"mode", "auto"}}));
  // Has to stop the test when nothing was sent, since back() on an empty container is undefined.
  ASSERT_FALSE(s.bed.engine_bed().helper().request_lines().empty());
  // Here the disconnect runs through the engine's own steps, so it is visible as a stop request to
  // the helper.
  EXPECT_EQ(nlohmann::json::parse(s.bed.engine_bed().helper().request_lines().back())["cmd"], "stop");
}

}  // namespace
}  // namespace zorv::commands
