#include "apps/split_recommendation.hpp"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "apps/apps_test_tree.hpp"
#include "apps/known_apps.hpp"
#include "text.hpp"

namespace zorv::apps {
namespace {

using store::AppEntry;
using testing::apps_json;
using testing::AppsTestTree;

struct RegionCase {
  std::string_view name;
  std::map<std::string, std::string, std::less<>> variables;
  std::optional<std::string> localtime_target;  // a link; absent: no /etc/localtime link
  bool localtime_is_file = false;
  std::optional<std::string> timezone_file;
  std::optional<std::string> want;
};

TEST(RecommendationRegion, ZoneSourcesThenLocale) {
  const std::string moscow_link = "/usr/share/zoneinfo/Europe/Moscow";
  const RegionCase cases[] = {
      {"TZ with a leading colon", {{"TZ", ":Europe/Moscow"}}, {}, false, {}, "RU"},
      {"TZ with several colons", {{"TZ", "::Asia/Anadyr"}}, {}, false, {}, "RU"},
      {"TZ with a trailing space: the locale decides",
       {{"TZ", "Europe/Moscow "}, {"LANG", "en_US.UTF-8"}},
       moscow_link,
       false,
       {},
       "US"},
      {"TZ outside both tables: locale", {{"TZ", "UTC"}, {"LANG", "ru_RU.UTF-8"}}, {}, false, {}, "RU"},
      {"TZ elsewhere: the link is not read", {{"TZ", "Europe/Paris"}}, moscow_link, false, {}, std::nullopt},
      {"TZ of colons only is unset", {{"TZ", ":"}}, moscow_link, false, {}, "RU"},
      {"TZ not UTF-8 is unset", {{"TZ", "Europe/Moscow\xff"}}, moscow_link, false, {}, "RU"},
      {"Minsk", {{"TZ", "Europe/Minsk"}}, {}, false, {}, "BY"},
      {"lower-case Moscow is no Russian zone", {{"TZ", "europe/moscow"}}, {}, false, {}, std::nullopt},
      {"link into Minsk", {}, "../usr/share/zoneinfo/Europe/Minsk", false, "Asia/Omsk", "BY"},
      {"link into posix: 19 bytes",
       {{"LANG", "de_DE"}},
       "/usr/share/zoneinfo/posix/Europe/Moscow",
       false,
       "Asia/Omsk",
       "DE"},
      {"link text up to the next zoneinfo/", {}, "/a/zoneinfo/Europe/Samarazoneinfo/x", false, {}, "RU"},
      {"link ending in zoneinfo/: empty zone, locale",
       {{"LANG", "be_BY"}},
       "/usr/share/zoneinfo/",
       false,
       "Europe/Moscow",
       "BY"},
      {"link without zoneinfo/: timezone file", {}, "/etc/zones/Moscow", false, "Europe/Kirov\n", "RU"},
      {"localtime a regular file: timezone file", {}, {}, true, "  Asia/Omsk\n", "RU"},
      {"blank timezone file: locale", {{"LANG", "ru_RU.UTF-8"}}, {}, false, " \n", "RU"},
      {"timezone file not UTF-8", {{"LANG", "kk_KZ"}}, {}, false, "Europe/Moscow\xff", "KZ"},
      {"no source, no locale", {}, {}, false, {}, std::nullopt},
      {"LC_ALL before LANG", {{"LC_ALL", "en_US.UTF-8"}, {"LANG", "ru_RU.UTF-8"}}, {}, false, {}, "US"},
  };
  for (const RegionCase& c : cases) {
    SCOPED_TRACE(c.name);
    AppsTestTree tree;
    for (const auto& [name, value] : c.variables) tree.environment().set(name, value);
    tree.make_directory("/etc");
    if (c.localtime_target) tree.link(std::string{kLocaltimeLink}, *c.localtime_target);
    if (c.localtime_is_file) tree.write(std::string{kLocaltimeLink}, "TZif");
    if (c.timezone_file) tree.write(std::string{kTimezoneFile}, *c.timezone_file);
    EXPECT_EQ(recommendation_region(tree.platform()), c.want);
  }
}

AppEntry app_at(std::string id, std::string path) {
  return AppEntry{id, "Name of " + id, std::move(path), false, false};
}

TEST(PickKnownApps, ByIdThenLastPathSegmentOncePerPath) {
  const std::vector<AppEntry> installed = {
      app_at("Telegram", "/usr/bin/tg-client"),       // id, lower-cased
      app_at("my-browser", "/opt/google/chrome/"),    // last segment of a directory
      app_at("dup", "/usr/lib/firefox/firefox"),      // last segment of a program
      app_at("firefox", "/usr/lib/firefox/firefox"),  // same path again
      app_at("notes", "/usr/bin/notes"),              // unknown
      app_at("snap", "/snap/Spotify/"),               // case folded
      app_at("ChatApp", "/app/bin/io.github.mimbrero.WhatsAppDesktop"),
      app_at("x", "/"),  // no last segment
  };
  EXPECT_EQ(pick_known_apps(installed),
            (std::vector<AppEntry>{installed[0], installed[1], installed[2], installed[5], installed[6]}));
}

TEST(KnownApps, GroupsOfLowerCaseNamesEachOnce) {
  ASSERT_EQ(known_app_groups().size(), kKnownAppGroupCount);
  std::set<std::string_view> seen;
  for (auto group : known_app_groups()) {
    EXPECT_FALSE(group.empty());
    for (std::string_view name : group) {
      EXPECT_EQ(text::to_ascii_lower(name), name);
      EXPECT_TRUE(seen.insert(name).second) << name;
    }
  }
  for (std::string_view community :
       {"io.github.shiftey.desktop", "com.github.eneshecan.whatsappforlinux", "io.github.mimbrero.whatsappdesktop",
        "com.github.ismaelmartinez.teams_for_linux", "com.sindresorhus.caprine", "com.github.th_ch.youtube_music"}) {
    EXPECT_TRUE(is_known_app_name(community)) << community;
  }
}

TEST(RecommendationOpen, UntilAnsweredAndWhileNothingIsChosen) {
  EXPECT_TRUE(is_recommendation_open({}));
  EXPECT_FALSE(is_recommendation_open({.enabled = false, .apps = {}, .onboarding = "declined"}));
  EXPECT_FALSE(is_recommendation_open({.enabled = false, .apps = {app_at("a", "/a")}, .onboarding = std::nullopt}));
}

class ComputeRecommendation : public ::testing::Test {
 protected:
  ComputeRecommendation() {
    tree_.environment().set("HOME", "/home/u").set("XDG_DATA_DIRS", "/usr/share").set("PATH", "/usr/bin");
    tree_.write("/usr/lib/firefox/firefox", "");
    tree_.link("/usr/bin/firefox", "../lib/firefox/firefox");
    tree_.write("/usr/bin/notes", "");
    tree_.write_app("/usr/share/applications/firefox.desktop", "Firefox", "firefox %u");
    tree_.write_app("/usr/share/applications/notes.desktop", "Notes", "notes");
  }
  AppsTestTree tree_;
};

TEST_F(ComputeRecommendation, RussianZoneRecommendsTheInstalledKnownApps) {
  tree_.environment().set("TZ", ":Europe/Moscow");
  EXPECT_EQ(apps_json(compute_split_recommendation(tree_.platform())),
            R"([{"id":"firefox","name":"Firefox","path":"/usr/lib/firefox/","telegram":false,"partial":false}])");
}

TEST_F(ComputeRecommendation, ElsewhereTheAnswerIsEmptyWithoutAScan) {
  tree_.environment().set("TZ", "Europe/Moscow ").set("LANG", "en_US.UTF-8");
  EXPECT_EQ(apps_json(compute_split_recommendation(tree_.platform())), "[]");

  // The region is decided first: no applications directory is listed.
  struct CountingFiles final : AppsFileSystem {
    explicit CountingFiles(const AppsFileSystem& real) : real_(real) {}
    std::optional<std::vector<std::string>> list_directory(const std::string& path) const override {
      ++listings;
      return real_.list_directory(path);
    }
    std::optional<std::string> read_regular_file(const std::string& p, std::size_t max) const override {
      return real_.read_regular_file(p, max);
    }
    bool is_regular_file(const std::string& p) const override { return real_.is_regular_file(p); }
    bool is_directory(const std::string& p) const override { return real_.is_directory(p); }
    std::optional<std::string> canonical_path(const std::string& p) const override { return real_.canonical_path(p); }
    std::optional<std::string> link_target(const std::string& p) const override { return real_.link_target(p); }
    const AppsFileSystem& real_;
    mutable int listings = 0;
  };
  CountingFiles files{tree_.files()};
  EXPECT_TRUE(compute_split_recommendation({tree_.environment(), files}).empty());
  EXPECT_EQ(files.listings, 0);
}

TEST(SplitRecommendationCache, ComputesOnceKeepsEmptyAnswersUntilCleared) {
  SplitRecommendationCache cache;
  int computations = 0;
  std::vector<AppEntry> answer;
  auto compute = [&] {
    ++computations;
    return answer;
  };
  EXPECT_TRUE(cache.get_or_compute(compute).empty());
  answer = {app_at("firefox", "/usr/lib/firefox/")};
  EXPECT_TRUE(cache.get_or_compute(compute).empty());  // an installation after the answer is not seen
  EXPECT_EQ(computations, 1);
  cache.clear();
  EXPECT_EQ(cache.get_or_compute(compute), answer);
  EXPECT_EQ(computations, 2);
}

TEST(SplitRecommendationCache, ASecondCallerWaitsForTheFirstComputation) {
  SplitRecommendationCache cache;
  std::atomic<int> computations = 0;
  std::atomic<bool> inside = false;
  std::atomic<bool> release = false;
  std::thread first{[&] {
    cache.get_or_compute([&] {
      ++computations;
      inside = true;
      while (!release) std::this_thread::yield();
      return std::vector<AppEntry>{app_at("a", "/a")};
    });
  }};
  while (!inside) std::this_thread::yield();
  std::vector<AppEntry> second_answer;
  std::thread second{[&] {
    second_answer = cache.get_or_compute([&] {
      ++computations;
      return std::vector<AppEntry>{};
    });
  }};
  release = true;
  first.join();
  second.join();
  EXPECT_EQ(computations, 1);
  EXPECT_EQ(second_answer, (std::vector<AppEntry>{app_at("a", "/a")}));
}

}  // namespace
}  // namespace zorv::apps
