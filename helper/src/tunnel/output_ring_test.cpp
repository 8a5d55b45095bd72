/*
 * Checks line normalization and the ring separately, mostly through tables of named cases. The
 * ring stores what it is given, so its tests append plain texts directly and look only at
 * eviction, clearing and the choice of the error line.
 */
#include "tunnel/output_ring.hpp"

#include <gtest/gtest.h>

namespace zorv::helper {
namespace {

TEST(NormalizeOutputLine, LineEndsBadBytesAndLength) {
  struct Case {
    const char* name;
    std::string raw;
    std::string want;
  };
  // The euro sign takes three bytes in UTF-8, so this text is 1200 bytes but 400 characters long.
  // A cut that counted bytes would shorten it.
  const std::string four_hundred_euros = [] {
    std::string s;
    for (int i = 0; i < 400; ++i) s += "\xE2\x82\xAC";
    return s;
  }();
  const Case cases[] = {
      {"newline", "info a\n", "info a"},
      {"carriage return before the newline", "info a\r\n", "info a"},
      {"lone carriage return at the end of the stream stays", "info a\r", "info a\r"},
      {"only one newline is removed", "a\n\n", "a\n"},
      {"empty line", "\n", ""},
      {"ill-formed bytes become U+FFFD", "ERROR \xff\xfe x\n", "ERROR \xEF\xBF\xBD\xEF\xBF\xBD x"},
      {"characters, not bytes, are counted", four_hundred_euros + "\xE2\x82\xAC\xE2\x82\xAC\n", four_hundred_euros},
      {"ascii cut at 400", std::string(1000, 'x') + "\n", std::string(400, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(normalize_output_line(c.raw), c.want);
  }
}

TEST(OutputRing, KeepsTheNewestFortyLines) {
  OutputRing ring;
  for (int i = 1; i <= 41; ++i) ring.append("line " + std::to_string(i));
  const std::vector<std::string> lines = ring.lines();
  ASSERT_EQ(lines.size(), 40u);
  EXPECT_EQ(lines.front(), "line 2");
  EXPECT_EQ(lines.back(), "line 41");
  ring.clear();
  EXPECT_TRUE(ring.lines().empty());
}

TEST(OutputRing, LastErrorLine) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::string want;
  };
  // The search runs from the newest line backwards and gives both words the same rank, so "ERROR
  // second" beats the older "FATAL first".
  const Case cases[] = {
      {"empty ring", {}, ""},
      {"older ERROR line wins over newer plain lines", {"info", "ERROR boom", "warn b", "x"}, "ERROR boom"},
      {"newest of several", {"FATAL first", "ERROR second", "plain"}, "ERROR second"},
      {"no error word: newest line", {"info a", "warn b"}, "warn b"},
      {"lower case does not count", {"ERROR real", "error lower", "Error mixed"}, "ERROR real"},
      {"substring counts", {"xFATALx", "y"}, "xFATALx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OutputRing ring;
    for (const std::string& line : c.lines) ring.append(line);
    EXPECT_EQ(ring.find_last_error_line(), c.want);
  }
}

}  // namespace
}  // namespace zorv::helper
