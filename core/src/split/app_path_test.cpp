#include "split/app_path.hpp"

#include <string>

#include <gtest/gtest.h>

namespace zorv::split {
namespace {

std::string repeat(std::string_view unit, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

TEST(IsValidAppPath, AcceptsAbsolutePathsAndDirectories) {
  const std::string cases[] = {
      "/a",
      "/a/",
      "/opt/app/",
      "/usr/bin/example-messenger",
      "/a/.b",
      "/.hidden",
      "/a/...",
      "/opt/my app/bin",
      "/opt/\xD0\xBF\xD1\x80\xD0\xB8/x",
      "/a\xC2\xA0"
      "b",                            // U+00A0 is printable
      "/" + repeat("\xC3\xA9", 511),  // 512 scalar values, 1023 bytes
  };
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(is_valid_app_path(path));
  }
}

TEST(IsValidAppPath, RefusesWhatCouldSelectTheWrongPrograms) {
  struct Case {
    std::string_view name;
    std::string path;
  };
  const Case cases[] = {
      {"empty", ""},
      {"relative", "usr/bin/x"},
      {"relative with slash", "a/b"},
      {"lone slash", "/"},
      {"double slash", "//"},
      {"empty segment", "/a//b"},
      {"two trailing slashes", "/a/b//"},
      {"dot segment", "/a/./b"},
      {"dot-dot segment", "/a/../b"},
      {"dot-dot alone", "/.."},
      {"ends in dot-dot", "/a/.."},
      {"dot directory", "/a/./"},
      {"513 characters", "/" + repeat("\xC3\xA9", 512)},
      {"513 ASCII characters", "/" + repeat("a", 512)},
      {"tab", "/a\tb"},
      {"newline", "/a\nb"},
      {"NUL", std::string("/a\0b", 4)},
      {"DEL", "/a\x7F"},
      {"C1 control U+0085", "/a\xC2\x85"},
      {"not UTF-8", "/a\xFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(is_valid_app_path(c.path));
  }
}

}  // namespace
}  // namespace zorv::split
