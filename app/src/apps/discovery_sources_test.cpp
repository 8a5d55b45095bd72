#include "apps/discovery_sources.hpp"

#include <gtest/gtest.h>

#include "sys/testing/fake_environment.hpp"

namespace zorv::apps {
namespace {

using sys::testing::FakeEnvironment;
using Dirs = std::vector<std::string>;

constexpr std::string_view kSnap = kSnapApplicationsDir;
constexpr std::string_view kFlatpak = kSystemFlatpakApplicationsDir;

TEST(DiscoverySources, ApplicationDirectoriesInOrderEachOnce) {
  struct Case {
    std::string_view name;
    FakeEnvironment environment;
    Dirs want;
  };
  const std::string home_user = "/home/u/.local/share/applications";
  const std::string home_flatpak = "/home/u/.local/share/flatpak/exports/share/applications";
  const Case cases[] = {
      {"defaults",
       FakeEnvironment{{{"HOME", "/home/u"}}},
       {home_user, "/usr/local/share/applications", "/usr/share/applications", std::string{kSnap},
        std::string{kFlatpak}, home_flatpak}},
      {"empty XDG_DATA_DIRS is the default",
       FakeEnvironment{{{"HOME", "/home/u"}, {"XDG_DATA_DIRS", ""}}},
       {home_user, "/usr/local/share/applications", "/usr/share/applications", std::string{kSnap},
        std::string{kFlatpak}, home_flatpak}},
      {"not UTF-8 XDG_DATA_DIRS is the default",
       FakeEnvironment{{{"XDG_DATA_HOME", "/d"}, {"XDG_DATA_DIRS", "/x\xff"}}},
       {"/d/applications", "/usr/local/share/applications", "/usr/share/applications", std::string{kSnap},
        std::string{kFlatpak}, "/d/flatpak/exports/share/applications"}},
      {"trailing colon adds the working directory's applications, duplicates once",
       FakeEnvironment{{{"XDG_DATA_HOME", "/d"}, {"XDG_DATA_DIRS", "/usr/share:/opt/s:/usr/share/:/usr//share:"}}},
       {"/d/applications", "/usr/share/applications", "/opt/s/applications", "applications", std::string{kSnap},
        std::string{kFlatpak}, "/d/flatpak/exports/share/applications"}},
      {"relative piece kept as written",
       FakeEnvironment{{{"XDG_DATA_HOME", "/d"}, {"XDG_DATA_DIRS", "share"}}},
       {"/d/applications", "share/applications", std::string{kSnap}, std::string{kFlatpak},
        "/d/flatpak/exports/share/applications"}},
      {"relative XDG_DATA_HOME ignored",
       FakeEnvironment{{{"XDG_DATA_HOME", "data"}, {"HOME", "/home/u"}, {"XDG_DATA_DIRS", "/s"}}},
       {home_user, "/s/applications", std::string{kSnap}, std::string{kFlatpak}, home_flatpak}},
      {"a data dir equal to the user's is dropped",
       FakeEnvironment{{{"XDG_DATA_HOME", "/d/"}, {"XDG_DATA_DIRS", "/d"}}},
       {"/d/applications", std::string{kSnap}, std::string{kFlatpak}, "/d/flatpak/exports/share/applications"}},
      {"no home: the user's two directories left out",
       FakeEnvironment{{{"HOME", ""}, {"XDG_DATA_DIRS", "/s"}}},
       {"/s/applications", std::string{kSnap}, std::string{kFlatpak}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(application_directories(c.environment), c.want);
  }

  FakeEnvironment account_only{{{"XDG_DATA_DIRS", "/s"}}};
  account_only.home_in_password_database = "/var/home/u";
  EXPECT_EQ(application_directories(account_only),
            (Dirs{"/var/home/u/.local/share/applications", "/s/applications", std::string{kSnap}, std::string{kFlatpak},
                  "/var/home/u/.local/share/flatpak/exports/share/applications"}));
}

TEST(DiscoverySources, LocaleTags) {
  struct Case {
    std::string_view name;
    FakeEnvironment environment;
    std::string_view locale, language;
  };
  const Case cases[] = {
      {"nothing set", FakeEnvironment{}, "", ""},
      {"code set cut", FakeEnvironment{{{"LANG", "ru_RU.UTF-8"}}}, "ru_RU", "ru"},
      {"modifier cut", FakeEnvironment{{{"LANG", "sr_RS@latin"}}}, "sr_RS", "sr"},
      {"hyphen ends the language", FakeEnvironment{{{"LANG", "pt-BR"}}}, "pt-BR", "pt"},
      {"C.UTF-8 is a locale", FakeEnvironment{{{"LANG", "C.UTF-8"}}}, "C", "C"},
      {"C and POSIX are skipped", FakeEnvironment{{{"LC_ALL", "C"}, {"LC_MESSAGES", "POSIX"}, {"LANG", "ru_RU.UTF-8"}}},
       "ru_RU", "ru"},
      {"empty skipped", FakeEnvironment{{{"LC_ALL", ""}, {"LANG", "de_DE"}}}, "de_DE", "de"},
      {"LC_ALL first", FakeEnvironment{{{"LC_ALL", "fr_FR"}, {"LANG", "de_DE"}}}, "fr_FR", "fr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LocaleTags tags = read_locale_tags(c.environment);
    EXPECT_EQ(tags.locale, c.locale);
    EXPECT_EQ(tags.language, c.language);
  }
}

}  // namespace
}  // namespace zorv::apps
