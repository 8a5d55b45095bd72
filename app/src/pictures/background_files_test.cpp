#include "pictures/background_files.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "sys/testing/fake_environment.hpp"
#include "testing/temp_root.hpp"

namespace zorv::pictures {
namespace {

TEST(PhotoFileName, NameRuleAlone) {
  struct Case {
    std::string name;
    bool want;
  };
  const Case cases[] = {
      {"tokyo-day.webp", true},
      {"a.png", true},
      {"x.jpg", true},
      {"ab.jpeg", true},
      {".png", false},
      {".hidden.webp", false},
      {"Tokyo.webp", false},
      {"new_york.webp", false},
      {"photo.gif", false},
      {"a b.png", false},
      {"x.webp?x=1", false},
      {std::string(91, 'a') + ".webp", true},
      {std::string(92, 'a') + ".webp", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_photo_file_name(c.name), c.want);
  }
}

TEST(PhotoFileName, FollowsTheNameRules) {
  const std::string name96 = std::string(91, 'a') + ".webp";
  const std::string name97 = std::string(92, 'a') + ".webp";
  struct Case {
    std::string name;
    std::string address;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"plain", "https://cdn.zorv.test/photos/berlin-day.webp", "berlin-day.webp"},
      {"every ending", "https://cdn.zorv.test/a.jpeg", "a.jpeg"},
      {"no path: the rest is the name", "https://b1.png", "b1.png"},
      {"96 bytes", "https://cdn.zorv.test/" + name96, name96},
      {"97 bytes", "https://cdn.zorv.test/" + name97, std::nullopt},
      {"shorter than 5", "https://cdn.zorv.test/.png", std::nullopt},
      {"upper case", "https://cdn.zorv.test/Berlin.webp", std::nullopt},
      {"underscore", "https://cdn.zorv.test/a_b.webp", std::nullopt},
      {"leading dot", "https://cdn.zorv.test/.hidden.webp", std::nullopt},
      {"query", "https://cdn.zorv.test/a.webp?v=2", std::nullopt},
      {"fragment", "https://cdn.zorv.test/a.webp#x", std::nullopt},
      {"other ending", "https://cdn.zorv.test/a.avif", std::nullopt},
      {"http", "http://cdn.zorv.test/a.webp", std::nullopt},
      {"ends in a slash", "https://cdn.zorv.test/a.webp/", std::nullopt},
      {"dots inside", "https://cdn.zorv.test/a..b.webp", "a..b.webp"},  // one name, never a path step
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = photo_file_name(c.address);
    EXPECT_EQ(got ? std::optional<std::string>(*got) : std::nullopt, c.want);
  }
}

// The cache base is system_paths' choice and tested there; the folder goes under it, or there is
// none.
TEST(BackgroundsDir, UnderTheCacheBaseOrNowhere) {
  sys::testing::FakeEnvironment environment;
  environment.set("XDG_CACHE_HOME", "/x/cache");
  EXPECT_EQ(choose_backgrounds_dir(environment), std::filesystem::path("/x/cache/zorv-vpn/backgrounds"));
  EXPECT_EQ(choose_backgrounds_dir(sys::testing::FakeEnvironment{}), std::nullopt) << "no home: never /tmp";
}

TEST(CachedBackgroundPath, OnlyForAFileAlreadyThere) {
  testing::TempRoot root;
  const std::filesystem::path dir = root.path();
  std::ofstream{dir / "berlin-day.webp"} << "x";

  EXPECT_EQ(cached_background_path(dir, "https://cdn.zorv.test/berlin-day.webp"), (dir / "berlin-day.webp").string());
  EXPECT_EQ(cached_background_path(dir, "https://cdn.zorv.test/berlin-night.webp"), std::nullopt);
  EXPECT_EQ(cached_background_path(dir, std::nullopt), std::nullopt);
  EXPECT_EQ(cached_background_path(std::nullopt, "https://cdn.zorv.test/berlin-day.webp"), std::nullopt);
  // The name rule comes first: a file that exists under a refused name is never offered.
  std::ofstream{dir / "Upper.webp"} << "x";
  EXPECT_EQ(cached_background_path(dir, "https://cdn.zorv.test/Upper.webp"), std::nullopt);
}

// The folder read once must answer as a file-status query per path would: dangling links and
// refused names are not there, a link to a file and a folder under a photo name are.
TEST(CachedBackgrounds, AnswersAsTheQueryPerPath) {
  testing::TempRoot root;
  const std::filesystem::path dir = root.path();
  std::ofstream{dir / "berlin-day.webp"} << "x";
  std::ofstream{dir / "Upper.webp"} << "x";
  std::filesystem::create_symlink(dir / "berlin-day.webp", dir / "linked.webp");
  std::filesystem::create_symlink(dir / "gone.webp", dir / "dangling.webp");
  std::filesystem::create_directory(dir / "folder.webp");
  const CachedBackgrounds cached(dir);
  for (std::string_view name :
       {"berlin-day.webp", "berlin-night.webp", "Upper.webp", "linked.webp", "dangling.webp", "folder.webp"}) {
    SCOPED_TRACE(name);
    const std::string address = "https://cdn.zorv.test/" + std::string(name);
    EXPECT_EQ(cached.path_of(address), cached_background_path(dir, address));
  }
  EXPECT_EQ(cached.names(), (std::vector<std::string>{"berlin-day.webp", "folder.webp", "linked.webp"}));
  EXPECT_EQ(CachedBackgrounds(dir / "missing").path_of("https://cdn.zorv.test/berlin-day.webp"), std::nullopt);
  EXPECT_EQ(CachedBackgrounds(std::nullopt).path_of("https://cdn.zorv.test/berlin-day.webp"), std::nullopt);
}

}  // namespace
}  // namespace zorv::pictures
