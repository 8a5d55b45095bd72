/*
 * Drives the split tunnelling commands by name through a test bed and checks their JSON answers,
 * the settings held in memory and those saved to disk. The fixture lays out a small system under
 * the bed's root, so that a scan finds two known programs. A test adds what else it needs, starts
 * the bed and then invokes commands. A separate table test checks when a change leads to a
 * reconnect, with a fresh bed for each case.
 */
#include "commands/split_commands.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "commands/testing/command_test_bed.hpp"
#include "store/store_file.hpp"

namespace zorv::commands {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::answer_json;
using testing::CommandTestBed;

// A fixture system under the bed's root: two desktop entries whose programs exist on PATH.
class SplitCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // These are paths as the scan reports them, without the bed's root, while the files below are
    // written under that root.
    bed_.engine_bed().environment().set("XDG_DATA_DIRS", "/usr/share").set("PATH", "/usr/bin");
    write("usr/bin/firefox", "");
    write("usr/bin/telegram-desktop", "");
    write("usr/share/applications/firefox.desktop",
          "[Desktop Entry]\nType=Application\nName=Firefox\nExec=firefox %u\n");
    write("usr/share/applications/org.telegram.desktop.desktop",
          "[Desktop Entry]\nType=Application\nName=Telegram Desktop\nExec=telegram-desktop -- %u\n");
  }
  // The path must be relative: joining an absolute one would drop the bed's root and write to the
  // real system. Missing parent directories are created, and an existing file is replaced, which
  // lets a test rewrite a desktop entry.
  void write(const std::string& path, const std::string& text) {
    const fs::path real = bed_.engine_bed().root() / path;
    fs::create_directories(real.parent_path());
    std::ofstream{real} << text;
  }
  // A failed command is recorded with its answer, but the JSON is still returned and the test goes
  // on, since a fatal assertion can't be used in a function that returns a value.
  json invoke_ok(std::string_view name, std::string_view args) {
    const startup::CommandAnswer answer = bed_.invoke(name, args);
    EXPECT_TRUE(answer.ok) << answer_json(answer).dump();
    return answer_json(answer);
  }
  // Takes only the path from the running engine and loads the store again from its directory, so a
  // change that exists only in memory does not show here.
  store::AppSplitSettings saved_split() {
    const fs::path path = bed_.engine().with_store([](const store::StoreState& s) { return s.path; });
    return store::load_store(path.parent_path()).data.app_split;
  }

  CommandTestBed bed_;
};

// The text is exactly what the commands write, key order and lack of spaces included, because the
// first test compares strings and not parsed JSON.
constexpr std::string_view kFirefoxJson =
    R"({"id":"firefox","name":"Firefox","path":"/usr/bin/firefox","telegram":false,"partial":false})";
constexpr std::string_view kTelegramJson = R"({"id":"org.telegram.desktop","name":"Telegram Desktop",)"
                                           R"("path":"/usr/bin/telegram-desktop","telegram":true,"partial":false})";

TEST_F(SplitCommandsTest, InstalledAppsListsTheScanInDiscoveryOrder) {
  bed_.start();
  const startup::CommandAnswer answer = bed_.invoke("installed_apps");
  ASSERT_TRUE(answer.ok);
  EXPECT_EQ(answer.json, "[" + std::string{kFirefoxJson} + "," + std::string{kTelegramJson} + "]");
  // The entry stays on disk but is now hidden, so only Telegram is left in the second answer.
  write("usr/share/applications/firefox.desktop", "[Desktop Entry]\nType=Application\nName=Firefox\nHidden=true\n");
  EXPECT_EQ(bed_.invoke("installed_apps").json, "[" + std::string{kTelegramJson} + "]");  // scanned afresh
}

TEST_F(SplitCommandsTest, AddSplitAppsTakesMatchedIdsAndATypedPath) {
  fs::create_directories(bed_.engine_bed().root() / "opt/tools");
  bed_.start();
  // The ids come in the reverse of the scan order, and "nope" matches no installed application.
  // The answer still lists Firefox first and passes over the unknown id without an error. The
  // typed path loses its outer spaces and its doubled slash: " /opt/tools// " is stored as
  // "/opt/tools/" with the name "tools", and goes after the matched applications.
  const json snapshot =
      invoke_ok("add_split_apps", R"({"ids":["org.telegram.desktop","nope","firefox"],"path":" /opt/tools// "})");
  EXPECT_EQ(
      snapshot["split"]["apps"],
      json::parse("[" + std::string{kFirefoxJson} + "," + std::string{kTelegramJson} +
                  R"(,{"id":"/opt/tools/","name":"tools","path":"/opt/tools/","telegram":false,"partial":false}])"));
  EXPECT_EQ(saved_split().apps.size(), 3u);

  // The same ids again replace their entries; a null path is no path.
  const json again = invoke_ok("add_split_apps", R"({"ids":["firefox"],"path":null})");
  EXPECT_EQ(again["split"]["apps"].size(), 3u);
}

TEST_F(SplitCommandsTest, AddSplitAppsStoresADirectoryWithOneSlash) {
  // SetUp has already made this directory by writing programs into it; create_directories accepts
  // one that exists.
  fs::create_directories(bed_.engine_bed().root() / "usr/bin");
  bed_.start();
  // Here the slash is added, where the test above had one too many. The path with its slash also
  // serves as the id, and the name is the last directory, "bin".
  const json snapshot = invoke_ok("add_split_apps", R"({"ids":[],"path":"/usr/bin"})");
  EXPECT_EQ(snapshot["split"]["apps"],
            json::parse(R"([{"id":"/usr/bin/","name":"bin","path":"/usr/bin/","telegram":false,"partial":false}])"));
}

TEST_F(SplitCommandsTest, InvalidTypedPathChangesNothingEvenWithMatchedIds) {
  fs::create_directories(bed_.engine_bed().root() / "opt/zorv-vpn");
  bed_.start();
  // The root directory, a file that does not exist, and a directory that does exist, made above.
  // The last one shows that being present on disk is not enough. Firefox would match in each
  // round, yet the bad path keeps it out as well.
  for (std::string_view path : {"/", "/usr/bin/missing", "/opt/zorv-vpn"}) {
    SCOPED_TRACE(path);
    const startup::CommandAnswer answer =
        bed_.invoke("add_split_apps", R"({"ids":["firefox"],"path":")" + std::string{path} + R"("})");
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer_json(answer), "APP_PATH_INVALID");
    EXPECT_TRUE(bed_.engine().with_store([](const store::StoreState& s) { return s.data.app_split.apps.empty(); }));
  }
  // Neither the start nor the three refused commands saved anything, so there is no store file at
  // all.
  EXPECT_FALSE(fs::exists(bed_.engine().with_store([](const store::StoreState& s) { return s.path; })));
}

TEST_F(SplitCommandsTest, RemoveAndEnableChangeOnlyTheirPart) {
  bed_.start();
  // The path key is left out here, which is accepted just like a null path.
  invoke_ok("add_split_apps", R"({"ids":["firefox","org.telegram.desktop"]})");
  json snapshot = invoke_ok("set_split_enabled", R"({"enabled":true})");
  EXPECT_TRUE(snapshot["split"]["enabled"]);
  snapshot = invoke_ok("remove_split_app", R"({"id":"firefox"})");
  EXPECT_EQ(snapshot["split"]["apps"], json::parse("[" + std::string{kTelegramJson} + "]"));
  snapshot = invoke_ok("remove_split_app", R"({"id":"firefox"})");  // no such app: still saved and answered
  EXPECT_EQ(snapshot["split"]["apps"].size(), 1u);
  const store::AppSplitSettings saved = saved_split();
  EXPECT_TRUE(saved.enabled);
  EXPECT_EQ(saved.apps.size(), 1u);
  // Switching split on or removing an application does not count as an answer to the
  // recommendation, so the word stays unset.
  EXPECT_EQ(saved.onboarding, std::nullopt);
}

TEST_F(SplitCommandsTest, AnswerRecommendationAdoptsTheOfferedList) {
  // The leading colon is a form that TZ allows, and the region must be recognised with it too.
  bed_.engine_bed().environment().set("TZ", ":Europe/Moscow");
  bed_.start();
  json snapshot = invoke_ok("get_state", "{}");
  const json offered = snapshot["split"]["recommendation"];
  // This has to stop the test, because reading element 0 of an empty constant array is undefined.
  ASSERT_FALSE(offered.empty());
  EXPECT_EQ(offered[0], json::parse(kFirefoxJson));

  snapshot = invoke_ok("answer_split_recommendation", R"({"accept":true})");
  EXPECT_EQ(snapshot["split"]["apps"], offered);
  EXPECT_TRUE(snapshot["split"]["enabled"]);
  EXPECT_EQ(snapshot["split"]["recommendation"], json::array());  // answered: no question
  EXPECT_EQ(saved_split().onboarding, "accepted");

  // The first answer has emptied the recommendation. Accepting again must neither replace the
  // chosen applications with that empty list nor add them a second time.
  snapshot = invoke_ok("answer_split_recommendation", R"({"accept":true})");  // a second press
  EXPECT_EQ(snapshot["split"]["apps"], offered);
  EXPECT_TRUE(snapshot["split"]["enabled"]);
  EXPECT_EQ(saved_split().apps.size(), offered.size());
}

TEST_F(SplitCommandsTest, AcceptingAnEmptyRecommendationSwitchesSplitOnWithoutReconnecting) {
  bed_.engine_bed().environment().set("TZ", "Europe/Moscow ").set("LANG", "en_US.UTF-8");  // no region
  bed_.start();
  // The status is written straight into the view and no tunnel is brought up. Being connected is
  // what would make a reconnect possible, so the empty request log of the helper below means
  // something.
  bed_.engine().with_view([](engine::ConnectionView& v) { v.status = engine::ConnectionStatus::kConnected; });
  const json snapshot = invoke_ok("answer_split_recommendation", R"({"accept":true})");
  EXPECT_TRUE(snapshot["split"]["enabled"]);
  EXPECT_EQ(snapshot["split"]["apps"], json::array());
  EXPECT_EQ(saved_split().onboarding, "accepted");
  EXPECT_TRUE(bed_.engine_bed().helper().request_lines().empty());

  invoke_ok("answer_split_recommendation", R"({"accept":false})");
  const store::AppSplitSettings saved = saved_split();
  EXPECT_EQ(saved.onboarding, "declined");  // a later answer overwrites the word only
  EXPECT_TRUE(saved.enabled);
}

TEST_F(SplitCommandsTest, FailedSaveAnswersStoreFailed) {
  bed_.start();
  const fs::path path = bed_.engine().with_store([](const store::StoreState& s) { return s.path; });
  // A directory that is not empty stands where the save puts its temporary file, so the save
  // fails.
  fs::create_directories(path.parent_path() / "store.tmp" / "x");
  const startup::CommandAnswer answer = bed_.invoke("set_split_enabled", R"({"enabled":true})");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer_json(answer), "STORE_FAILED");
  // The failed save does not undo the change: memory says enabled although the command answered an
  // error.
  EXPECT_TRUE(bed_.engine().with_store([](const store::StoreState& s) { return s.data.app_split.enabled; }));
}

// A reconnect is connect_selection's doing: it raises the connect generation once per connect.
TEST(SplitCommandsReconnect, OnlyAConnectedTunnelWhoseRulesChangedReconnects) {
  const store::AppEntry firefox{"firefox", "Firefox", "/usr/bin/firefox", false, false};
  // The settings in `before` are in the store when the bed starts, and `want_connects` is how far
  // the connect generation must move during the one command.
  struct Case {
    const char* name;
    store::AppSplitSettings before;
    std::string_view command, args;
    engine::ConnectionStatus status;
    std::uint64_t want_connects;
  };
  // A reconnect needs both a connected tunnel and a change in what the daemon is told. Switching
  // on with Firefox chosen changes that, so 1 is expected; switching on with no applications gives
  // the daemon nothing new, so 0. Removing Firefox counts only while split is on.
  const Case cases[] = {
      {"switched on with one app",
       {false, {firefox}, std::nullopt},
       "set_split_enabled",
       R"({"enabled":true})",
       engine::ConnectionStatus::kConnected,
       1},
      {"switched on with no apps",
       {},
       "set_split_enabled",
       R"({"enabled":true})",
       engine::ConnectionStatus::kConnected,
       0},
      {"already on",
       {true, {firefox}, std::nullopt},
       "set_split_enabled",
       R"({"enabled":true})",
       engine::ConnectionStatus::kConnected,
       0},
      {"switched on while disconnected",
       {false, {firefox}, std::nullopt},
       "set_split_enabled",
       R"({"enabled":true})",
       engine::ConnectionStatus::kIdle,
       0},
      {"removed while off",
       {false, {firefox}, std::nullopt},
       "remove_split_app",
       R"({"id":"firefox"})",
       engine::ConnectionStatus::kConnected,
       0},
      {"removed while on",
       {true, {firefox}, std::nullopt},
       "remove_split_app",
       R"({"id":"firefox"})",
       engine::ConnectionStatus::kConnected,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandTestBed bed;
    store::StoreData data;
    data.app_split = c.before;
    bed.start(data);
    // Set after the start and before the generation is read, so the difference below covers the
    // command alone.
    bed.engine().with_view([&](engine::ConnectionView& view) { view.status = c.status; });
    const std::uint64_t before = bed.engine().connect_generation();
    const startup::CommandAnswer answer = bed.invoke(c.command, c.args);
    EXPECT_TRUE(answer.ok) << answer.json;
    EXPECT_EQ(bed.engine().connect_generation() - before, c.want_connects);
  }
}

}  // namespace
}  // namespace zorv::commands
