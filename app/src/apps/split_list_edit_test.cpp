#include "apps/split_list_edit.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorv::apps {
namespace {

using store::AppEntry;

AppEntry app(std::string id, std::string name, std::string path = "") {
  if (path.empty()) path = "/usr/bin/" + id;
  return AppEntry{std::move(id), std::move(name), std::move(path), false, false};
}

std::vector<std::string> ids_of(const std::vector<AppEntry>& apps) {
  std::vector<std::string> ids;
  for (const AppEntry& a : apps) ids.push_back(a.id);
  return ids;
}

TEST(SplitListEdit, SortIsByLowerCasedBytesAndStable) {
  // "Ärger" lower-cases to "ärger", whose first byte (0xC3) sorts after every ASCII letter; a
  // prefix sorts first; equal names keep their order.
  std::vector<AppEntry> apps = {app("a", "Ärger"), app("b", "zoo"),   app("c", "Zoo"),
                                app("d", "ZOOM"),  app("e", "alpha"), app("f", "ΣΑΣ")};
  sort_apps_by_lower_name(apps);
  EXPECT_EQ(ids_of(apps), (std::vector<std::string>{"e", "b", "c", "d", "a", "f"}));
}

TEST(SplitListEdit, IdsPickInstalledEntriesInDiscoveryOrder) {
  const std::vector<AppEntry> installed = {app("x", "X"), app("y", "Y"), app("z", "Z")};
  const std::vector<std::string> ids = {"z", "nope", "x", "z"};
  EXPECT_EQ(ids_of(entries_with_ids(installed, ids)), (std::vector<std::string>{"x", "z"}));
  EXPECT_TRUE(entries_with_ids(installed, {}).empty());
}

TEST(SplitListEdit, AddedEntryReplacesSameIdOrSamePath) {
  store::AppSplitSettings settings;
  settings.apps = {app("firefox", "Firefox", "/usr/lib/firefox/firefox"), app("old", "Old", "/opt/tool"),
                   app("keep", "Keep")};
  const std::vector<AppEntry> added = {app("firefox", "Firefox ESR", "/usr/lib/firefox-esr/firefox"),
                                       app("/opt/tool", "tool", "/opt/tool")};
  add_chosen_apps(settings, added);
  ASSERT_EQ(settings.apps.size(), 3u);
  EXPECT_EQ(ids_of(settings.apps), (std::vector<std::string>{"firefox", "keep", "/opt/tool"}));
  EXPECT_EQ(settings.apps[0].name, "Firefox ESR");
}

TEST(SplitListEdit, ListIsCutAtTwoHundredBeforeSorting) {
  store::AppSplitSettings settings;
  for (int i = 0; i < 200; ++i) settings.apps.push_back(app("id" + std::to_string(i), "n" + std::to_string(1000 + i)));

  // A new application past the limit is dropped without an error; the list is still sorted.
  const std::vector<AppEntry> fresh = {app("fresh", "a fresh one")};
  add_chosen_apps(settings, fresh);
  EXPECT_EQ(settings.apps.size(), 200u);
  EXPECT_EQ(std::ranges::count(ids_of(settings.apps), "fresh"), 0);

  // One already chosen replaces its old entry and stays.
  const std::vector<AppEntry> again = {app("id7", "a renamed one")};
  add_chosen_apps(settings, again);
  ASSERT_EQ(settings.apps.size(), 200u);
  EXPECT_EQ(settings.apps.front().id, "id7");
  EXPECT_EQ(std::ranges::count(ids_of(settings.apps), "id7"), 1);
}

TEST(SplitListEdit, RemoveDropsEveryEntryWithTheId) {
  store::AppSplitSettings settings;
  settings.apps = {app("a", "A"), app("b", "B"), app("a", "A2", "/x"), app("c", "C")};
  remove_chosen_app(settings, "a");
  EXPECT_EQ(ids_of(settings.apps), (std::vector<std::string>{"b", "c"}));
  remove_chosen_app(settings, "missing");
  EXPECT_EQ(settings.apps.size(), 2u);
}

TEST(SplitListEdit, AnswerRecordsTheWordAndAcceptAdoptsTheListAsItIs) {
  const std::vector<AppEntry> recommendation = {app("z", "Zeta"), app("a", "Alpha")};
  store::AppSplitSettings declined;
  answer_recommendation(declined, false, recommendation);
  EXPECT_EQ(declined.onboarding, "declined");
  EXPECT_FALSE(declined.enabled);
  EXPECT_TRUE(declined.apps.empty());

  store::AppSplitSettings accepted;
  answer_recommendation(accepted, true, recommendation);
  EXPECT_EQ(accepted.onboarding, "accepted");
  EXPECT_TRUE(accepted.enabled);
  EXPECT_EQ(ids_of(accepted.apps), (std::vector<std::string>{"z", "a"}));  // not sorted again

  store::AppSplitSettings accepted_empty;
  answer_recommendation(accepted_empty, true, {});
  EXPECT_TRUE(accepted_empty.enabled);
  EXPECT_TRUE(accepted_empty.apps.empty());
}

// Once answered, or once apps are chosen, an answer changes the word alone: the recommendation is
// empty by then, and adopting it would wipe the list.
TEST(SplitListEdit, AnAnswerAfterTheQuestionClosedKeepsListAndSwitch) {
  struct Case {
    const char* name;
    store::AppSplitSettings before;
    bool accept;
    const char* want_word;
  };
  const Case cases[] = {
      {"accepted twice", {.enabled = true, .apps = {app("f", "Firefox")}, .onboarding = "accepted"}, true, "accepted"},
      {"declined, then accepted",
       {.enabled = false, .apps = {app("k", "Kept")}, .onboarding = "declined"},
       true,
       "accepted"},
      {"accepted, then declined",
       {.enabled = true, .apps = {app("f", "Firefox")}, .onboarding = "accepted"},
       false,
       "declined"},
      {"apps chosen, never answered",
       {.enabled = false, .apps = {app("k", "Kept")}, .onboarding = std::nullopt},
       true,
       "accepted"},
      {"answered with nothing chosen", {.enabled = false, .apps = {}, .onboarding = "declined"}, true, "accepted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store::AppSplitSettings settings = c.before;
    answer_recommendation(settings, c.accept, {});
    EXPECT_EQ(settings.onboarding, c.want_word);
    EXPECT_EQ(settings.enabled, c.before.enabled);
    EXPECT_EQ(settings.apps, c.before.apps);
  }
}

}  // namespace
}  // namespace zorv::apps
