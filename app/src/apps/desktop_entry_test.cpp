#include "apps/desktop_entry.hpp"

#include <gtest/gtest.h>

namespace zorv::apps {
namespace {

TEST(DesktopEntry, KeysOfTheEntryGroupOnlyFirstWins) {
  const DesktopKeys keys = read_desktop_entry(
      "Name=before any group\n"
      "[Desktop Entry]\r\n"
      "# comment=ignored\n"
      "  Name = Editor \r\n"
      "Name=Second\n"
      "Name[de]=Bearbeiter\n"
      "no equals sign\n"
      "Exec=editor --a=b %F\n"
      "[Desktop Action new-window]\n"
      "Icon=from an action\n"
      "[Desktop Entry] \n"
      "Type=Application");
  EXPECT_EQ(keys,
            (DesktopKeys{
                {"Name", "Editor"}, {"Name[de]", "Bearbeiter"}, {"Exec", "editor --a=b %F"}, {"Type", "Application"}}));
}

TEST(DesktopEntry, ShownApplications) {
  struct Case {
    std::string_view name;
    DesktopKeys keys;
    bool shown;
  };
  const DesktopKeys base = {{"Type", "Application"}, {"Exec", "app"}};
  auto with = [&](std::string key, std::string value) {
    DesktopKeys keys = base;
    keys.insert_or_assign(std::move(key), std::move(value));
    return keys;
  };
  const Case cases[] = {
      {"application", base, true},
      {"NoDisplay=True does not hide", with("NoDisplay", "True"), true},
      {"Hidden=1 does not hide", with("Hidden", "1"), true},
      {"NoDisplay=true", with("NoDisplay", "true"), false},
      {"Hidden=true", with("Hidden", "true"), false},
      {"link type", with("Type", "Link"), false},
      {"type in lower case", with("Type", "application"), false},
      {"empty Exec", with("Exec", ""), false},
      {"no Exec", {{"Type", "Application"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_shown_application(c.keys), c.shown);
  }
}

TEST(DesktopEntry, DisplayNamePrefersLocaleThenLanguage) {
  const DesktopKeys keys = {
      {"Name", "Files"}, {"Name[ru_RU]", "Файлы RU"}, {"Name[ru]", "Файлы"}, {"Name[de]", ""}, {"Name[C]", "C name"}};
  struct Case {
    std::string_view name;
    LocaleTags tags;
    std::optional<std::string_view> want;
  };
  const Case cases[] = {
      {"locale", {"ru_RU", "ru"}, "Файлы RU"},
      {"language", {"ru_UA", "ru"}, "Файлы"},
      {"empty localised value skipped", {"de_DE", "de"}, "Files"},
      {"C locale tries Name[C]", {"C", "C"}, "C name"},
      {"no locale: Name only", {"", ""}, "Files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(find_display_name(keys, c.tags), c.want);
  }
  EXPECT_EQ(find_display_name({{"Name", ""}}, {}), std::nullopt);
}

TEST(DesktopEntry, CleanNameDropsControlsAndCutsTo80Characters) {
  EXPECT_EQ(clean_display_name("A\tB\u0085C\u007f\u00a0D"), "ABC\u00a0D");
  EXPECT_EQ(clean_display_name("\x01\x1f"), "");
  std::string long_name;
  for (int i = 0; i < 100; ++i) long_name += "я";
  std::string first_80;
  for (int i = 0; i < 80; ++i) first_80 += "я";
  EXPECT_EQ(clean_display_name(long_name), first_80);
  EXPECT_EQ(clean_display_name("\t" + first_80 + "x"), first_80);  // the cut counts kept characters
}

}  // namespace
}  // namespace zorv::apps
