/*
 * Tests save_split_change directly on an engine, without the commands above it. A table of edits
 * checks when a reconnect is due and compares the reloaded store file with the same edit made on a
 * copy. The cache tests install Firefox only after an empty recommendation has been cached, so a
 * later answer shows whether the cache was cleared.
 */
#include "commands/split_settings_change.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/testing/engine_test_bed.hpp"
#include "store/store_file.hpp"

namespace zorv::commands {
namespace {

using engine::ConnectionStatus;
using engine::ConnectionView;
using engine::Engine;
using store::AppEntry;
using store::AppSplitSettings;
using zorv::engine::testing::EngineTestBed;

// At namespace scope, so the lambdas below can use these entries without capturing them.
const AppEntry kFirefox{"firefox", "Firefox", "/usr/bin/firefox", false, false};
const AppEntry kTelegram{"telegram", "Telegram", "/opt/Telegram/Telegram", true, false};

// Only the view's word changes; no connection is made or closed.
void set_status(Engine& engine, ConnectionStatus status) {
  engine.with_view([&](ConnectionView& view) { view.status = status; });
}

TEST(SaveSplitChange, ReconnectIsDueOnlyWhenTheDaemonsViewChangedWhileConnected) {
  AppSplitSettings off_one{false, {kFirefox}, std::nullopt};
  AppSplitSettings on_none{true, {}, std::nullopt};
  AppSplitSettings on_one{true, {kFirefox}, std::nullopt};
  struct Case {
    const char* name;
    AppSplitSettings before;
    std::function<void(AppSplitSettings&)> change;
    ConnectionStatus status;
    bool want_reconnect;
  };
  // Each edit is judged by what the daemon would see. The name and the onboarding word are not in
  // its view, so changing them needs no reconnect, while the telegram mark is. With split off the
  // view does not depend on the list: clearing it there changes nothing, but clearing it while on
  // does.
  const Case cases[] = {
      {"switched on with an app, connected", off_one, [](auto& s) { s.enabled = true; }, ConnectionStatus::kConnected,
       true},
      {"switched on with an app, connecting", off_one, [](auto& s) { s.enabled = true; }, ConnectionStatus::kConnecting,
       false},
      {"switched on with an app, idle", off_one, [](auto& s) { s.enabled = true; }, ConnectionStatus::kIdle, false},
      {"switched on without apps", on_none, [](auto& s) { s.enabled = true; }, ConnectionStatus::kConnected, false},
      {"on when already on", on_one, [](auto& s) { s.enabled = true; }, ConnectionStatus::kConnected, false},
      {"removed while off", off_one, [](auto& s) { s.apps.clear(); }, ConnectionStatus::kConnected, false},
      {"removed the last app while on", on_one, [](auto& s) { s.apps.clear(); }, ConnectionStatus::kConnected, true},
      {"only the name changed", on_one, [](auto& s) { s.apps[0].name = "Firefox ESR"; }, ConnectionStatus::kConnected,
       false},
      {"the telegram mark changed", on_one, [](auto& s) { s.apps[0].telegram = true; }, ConnectionStatus::kConnected,
       true},
      {"one more app", on_one, [](auto& s) { s.apps.push_back(kTelegram); }, ConnectionStatus::kConnected, true},
      {"onboarding only", on_one, [](auto& s) { s.onboarding = "declined"; }, ConnectionStatus::kConnected, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineTestBed bed;
    store::StoreData data;
    data.app_split = c.before;
    auto engine = bed.make_engine(data);
    set_status(*engine, c.status);

    auto saved = save_split_change(*engine, c.change);
    // Stops the test on a failure, since there would be no value to read on the next line.
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(saved.value().reconnect_due, c.want_reconnect);

    // The whole settings are compared, so edits that need no reconnect must still reach the disk,
    // such as a new name or the onboarding word.
    AppSplitSettings want = c.before;
    c.change(want);
    const auto path = engine->with_store([](const store::StoreState& s) { return s.path; });
    const store::StoreState reloaded = store::load_store(path.parent_path());
    EXPECT_EQ(reloaded.data.app_split, want);
  }
}

// The recommendation (TZ in Moscow, Firefox installed) is computed once and kept until a good save.
class SplitChangeCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bed_.environment().set("TZ", "Europe/Moscow").set("XDG_DATA_DIRS", "/usr/share").set("PATH", "/usr/bin");
    write("usr/bin/firefox", "");
    engine_ = bed_.make_engine();
    ASSERT_TRUE(engine_->recommend_split_apps().empty());  // cached before Firefox is installed
    write("usr/share/applications/firefox.desktop", "[Desktop Entry]\nType=Application\nName=Firefox\nExec=firefox\n");
    // Still empty although Firefox can now be found, which proves that the answer is cached.
    // Without this check the tests below could pass with no cache at all.
    ASSERT_TRUE(engine_->recommend_split_apps().empty());
  }
  void write(const std::string& path, const std::string& text) {
    const auto real = bed_.root() / path;
    std::filesystem::create_directories(real.parent_path());
    std::ofstream{real} << text;
  }

  // Declared before the engine, so that it is destroyed after the fixture has let go of its engine
  // pointer.
  EngineTestBed bed_;
  std::shared_ptr<Engine> engine_;
};

TEST_F(SplitChangeCacheTest, GoodSaveClearsTheCacheEvenWhenNothingChanged) {
  ASSERT_TRUE(save_split_change(*engine_, [](AppSplitSettings&) {}).ok());
  // The edit did nothing, but the save cleared the cache, so the recommendation is computed again
  // and finds Firefox.
  EXPECT_EQ(engine_->recommend_split_apps().size(), 1u);
}

TEST_F(SplitChangeCacheTest, FailedSaveKeepsTheChangeInMemoryAndTheCache) {
  set_status(*engine_, ConnectionStatus::kConnected);
  const auto path = engine_->with_store([](const store::StoreState& s) { return s.path; });
  // A directory in the place of the temporary file makes the save fail.
  std::filesystem::create_directories(path.parent_path() / "store.tmp" / "x");

  auto saved = save_split_change(*engine_, [](AppSplitSettings& s) {
    s.enabled = true;
    s.apps = {kFirefox};
  });
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().code.text(), "STORE_FAILED");
  EXPECT_TRUE(engine_->with_store([](const store::StoreState& s) { return s.data.app_split.enabled; }));
  // Puts the settings back to their defaults directly, not through save_split_change, which could
  // clear the cache. With these settings a fresh computation would give one application, as in the
  // test above, so an empty answer can only be the cached one.
  engine_->with_store([](store::StoreState& s) { s.data.app_split = {}; });
  EXPECT_TRUE(engine_->recommend_split_apps().empty());  // still the cached answer
}

}  // namespace
}  // namespace zorv::commands
