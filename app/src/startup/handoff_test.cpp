/*
 * Checks the two text steps that prepare a launch argument for the running instance: making a
 * relative path absolute and forming the one line to send. Both work on strings alone, so no
 * socket or file is needed.
 */
#include "startup/handoff.hpp"

#include <gtest/gtest.h>

namespace zorv::startup {
namespace {

TEST(HandoffLine, LineBreaksBecomeSpaces) {
  struct Case {
    std::string name;
    std::optional<std::string> argument;
    std::string want;
  };
  // Each CR or LF is replaced one for one, so "\r\n" leaves two spaces; the only line feed left is
  // the one that ends the line.
  const Case cases[] = {
      {"no argument", std::nullopt, "\n"},
      {"empty argument", "", "\n"},
      {"link with surrounding spaces kept", "  vless://a  ", "  vless://a  \n"},
      {"trailing line feed", "vless://a\n", "vless://a \n"},
      {"CR LF pairs and lone CR", "a\r\nb\rc\nd", "a  b c d\n"},
      {"non-ASCII passes", "ss://\xd0\xb6", "ss://\xd0\xb6\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(handoff_line(c.argument), c.want);
  }
}

TEST(AbsoluteLaunchArgument, OnlyRelativePathsChange) {
  const std::filesystem::path cwd = "/home/u/dl";
  struct Case {
    std::string name, argument, want;
  };
  // White space is trimmed only when a path is joined to the folder: " wg0.conf\n" loses it. The
  // empty argument must stay empty and not turn into the folder itself.
  const Case cases[] = {
      {"relative file", "wg0.conf", "/home/u/dl/wg0.conf"},
      {"relative with folder", "sub/x.ovpn", "/home/u/dl/sub/x.ovpn"},
      {"surrounding white space", " wg0.conf\n", "/home/u/dl/wg0.conf"},
      {"absolute path", "/etc/x.conf", "/etc/x.conf"},
      {"link", "vless://x@h", "vless://x@h"},
      {"file URL", "file:///tmp/x.conf", "file:///tmp/x.conf"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(absolute_launch_argument(c.argument, cwd), c.want);
  }
}

}  // namespace
}  // namespace zorv::startup
