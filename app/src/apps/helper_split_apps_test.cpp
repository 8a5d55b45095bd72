#include "apps/helper_split_apps.hpp"

#include <gtest/gtest.h>

namespace zorv::apps {
namespace {

using helper_protocol::SplitApp;

TEST(CollectHelperSplitApps, OnlyWhileOnWithApplications) {
  const store::AppEntry telegram{"org.telegram.desktop", "Telegram", "/usr/bin/telegram-desktop", true, false};
  const store::AppEntry browser{"/opt/browser/", "/opt/browser/", "/opt/browser/", false, true};
  struct Case {
    const char* name;
    store::AppSplitSettings settings;
    std::optional<std::vector<SplitApp>> want;
  };
  const Case cases[] = {
      {"on, in list order, path and flag only",
       {true, {telegram, browser}, "accepted"},
       std::vector<SplitApp>{{"/usr/bin/telegram-desktop", true}, {"/opt/browser/", false}}},
      {"on without applications", {true, {}, std::nullopt}, std::nullopt},
      {"off with applications", {false, {telegram}, "declined"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(collect_helper_split_apps(c.settings), c.want);
  }
}

TEST(CollectHelperSplitApps, NamesAndPartialFlagsAreNoChangeForTheTunnel) {
  store::AppEntry entry{"a", "A", "/usr/bin/a", false, false};
  const store::AppSplitSettings before{true, {entry}, std::nullopt};
  entry.id = "b";
  entry.name = "B";
  entry.partial = true;
  const store::AppSplitSettings renamed{true, {entry}, std::nullopt};
  EXPECT_EQ(collect_helper_split_apps(before), collect_helper_split_apps(renamed));
  entry.telegram = true;
  EXPECT_NE(collect_helper_split_apps(before), collect_helper_split_apps({true, {entry}, std::nullopt}));
}

TEST(IsSameForTunnel, ComparesPathAndTelegramByPosition) {
  const store::AppEntry a{"a", "A", "/usr/bin/a", false, false};
  const store::AppEntry b{"b", "B", "/opt/b/", false, true};
  store::AppEntry a_renamed = a;
  a_renamed.id = "x";
  a_renamed.name = "X";
  a_renamed.partial = true;
  store::AppEntry a_telegram = a;
  a_telegram.telegram = true;
  store::AppEntry a_other_path = a;
  a_other_path.path = "/usr/bin/a/";
  struct Case {
    const char* name;
    store::AppSplitSettings before, after;
    bool same;
  };
  const Case cases[] = {
      {"renamed entry", {true, {a, b}, std::nullopt}, {true, {a_renamed, b}, "accepted"}, true},
      {"list changed while off", {false, {a}, std::nullopt}, {false, {a, b}, std::nullopt}, true},
      {"switched on with no applications", {false, {}, std::nullopt}, {true, {}, std::nullopt}, true},
      {"switched on with applications", {false, {a}, std::nullopt}, {true, {a}, std::nullopt}, false},
      {"switched off", {true, {a}, std::nullopt}, {false, {a}, std::nullopt}, false},
      {"telegram flag flipped", {true, {a}, std::nullopt}, {true, {a_telegram}, std::nullopt}, false},
      {"path changed by one byte", {true, {a}, std::nullopt}, {true, {a_other_path}, std::nullopt}, false},
      {"order changed", {true, {a, b}, std::nullopt}, {true, {b, a}, std::nullopt}, false},
      {"one added", {true, {a}, std::nullopt}, {true, {a, b}, std::nullopt}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_same_for_tunnel(c.before, c.after), c.same);
    EXPECT_EQ(is_same_for_tunnel(c.after, c.before), c.same);
  }
}

}  // namespace
}  // namespace zorv::apps
