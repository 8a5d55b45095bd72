#include "apps/path_text.hpp"

#include <gtest/gtest.h>

namespace zorv::apps {
namespace {

TEST(PathText, SamePathComparesComponents) {
  struct Case {
    std::string_view a, b;
    bool same;
  };
  const Case cases[] = {
      {"/usr/share", "/usr/share/", true},     {"/usr//share", "/usr/share", true},
      {"/usr/./share", "/usr/share", true},    {"/usr/share/..", "/usr", false},
      {"usr/share", "/usr/share", false},      {"./applications", "applications", false},
      {"applications", "applications/", true}, {"/Usr", "/usr", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string{c.a} + " vs " + std::string{c.b});
    EXPECT_EQ(is_same_path(c.a, c.b), c.same);
  }
}

TEST(PathText, BaseNameIsTheLastNamedComponent) {
  struct Case {
    std::string_view path;
    std::optional<std::string_view> base;
  };
  const Case cases[] = {
      {"/usr/bin/flatpak", "flatpak"}, {"flatpak", "flatpak"}, {"/opt/app/", "app"},
      {"/opt/app/.", "app"},           {"/", std::nullopt},    {"", std::nullopt},
      {"/opt/..", std::nullopt},       {".", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(base_name(c.path), c.base);
  }
}

TEST(PathText, JoinAndSplit) {
  EXPECT_EQ(join_path("", "applications"), "applications");
  EXPECT_EQ(join_path("/usr/share/", "applications"), "/usr/share/applications");
  EXPECT_EQ(join_path("share", "applications"), "share/applications");
  EXPECT_EQ(join_path("/usr", "/abs"), "/abs");
  EXPECT_EQ(split_pieces("a::b:", ':'), (std::vector<std::string_view>{"a", "", "b", ""}));
  EXPECT_EQ(split_pieces("", ':'), (std::vector<std::string_view>{""}));
  EXPECT_EQ(last_segment("/opt/Telegram//"), "Telegram");
  EXPECT_EQ(last_segment("chrome"), "chrome");
  EXPECT_EQ(last_segment("/"), "");
}

}  // namespace
}  // namespace zorv::apps
