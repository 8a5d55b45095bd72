/*
 * Pins how OpenVPN profile text is cut into tokens, directives and blocks, and which texts are
 * refused. Two tests give single lines to tokenize_profile_line; the other two give whole texts to
 * read_profile_lines. Both functions return either a value or a ReaderError, so success or failure
 * is asserted before the value or the error is read.
 */
#include "import/openvpn_syntax.hpp"

#include <gtest/gtest.h>

namespace zorv::importer {
namespace {

using Tokens = std::vector<std::string>;

TEST(TokenizeProfileLine, QuotesEscapesAndComments) {
  struct Case {
    std::string_view name, line;
    Tokens want;
  };
  // Some literals are split after a \x escape because the escape takes in every hex digit that
  // follows: "\xFFb" would be read as one number, not as the byte FF and the letter b.
  const Case cases[] = {
      {"plain words", "remote vpn.example.com 1194", {"remote", "vpn.example.com", "1194"}},
      {"double quotes keep a space", R"(setenv X "a b")", {"setenv", "X", "a b"}},
      {"empty quotes are an empty token", R"(auth-user-pass "")", {"auth-user-pass", ""}},
      {"quotes join letters around them", R"(ab"c d"e)", {"abc de"}},
      {"backslash joins words", R"(up a\ b)", {"up", "a b"}},
      {"backslash inside single quotes stays", R"(up 'a\b')", {"up", R"(a\b)"}},
      {"escaped quote is ordinary", R"(x a\"b)", {"x", R"(a"b)"}},
      {"escape inside double quotes", R"(x "a\"b")", {"x", R"(a"b)"}},
      {"hash after space starts a comment", "verb 3 # talkative", {"verb", "3"}},
      {"semicolon after space starts a comment", "verb 3 ;x", {"verb", "3"}},
      {"hash inside a token stays", "auth a#b", {"auth", "a#b"}},
      {"hash in quotes stays", "x '#a'", {"x", "#a"}},
      {"tabs and no-break spaces separate",
       "a\tb\xC2\xA0"
       "c",
       {"a", "b", "c"}},
      {"ideographic space separates",
       "a\xE3\x80\x80"
       "b",
       {"a", "b"}},
      {"stray byte is an ordinary character",
       "a\xFF"
       "b c",
       {"a\xFF"
        "b",
        "c"}},
      {"only a comment", "# nothing", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto tokens = tokenize_profile_line(c.line);
    ASSERT_TRUE(tokens);
    EXPECT_EQ(*tokens, c.want);
  }
}

TEST(TokenizeProfileLine, OpenQuoteOrTrailingBackslashIsMalformed) {
  // In the last text the backslash escapes the second quote, so the quote opened before the letter
  // a is still open at the end of the line.
  for (std::string_view line : {R"(x "abc)", "x 'abc", R"(x abc\)", R"(x "a\")"}) {
    SCOPED_TRACE(line);
    auto tokens = tokenize_profile_line(line);
    ASSERT_FALSE(tokens);
    EXPECT_EQ(tokens.error(), malformed());
  }
}

TEST(ReadProfileLines, DirectivesAndBlocks) {
  const auto lines = read_profile_lines(
      "client\r\n"
      "--REMOTE vpn.example.com 1194\n"
      "; a comment\n"
      "  # another\n"
      "<CA>\n"
      "\n"
      "  -----BEGIN CERTIFICATE-----  \n"
      "# kept inside\n"
      "\n"
      "abc\n"
      "\n"
      "</Ca>\n"
      "-- x\n"
      "--\n"
      "</cert>\n"
      "<ca\n");
  ASSERT_TRUE(lines);
  // The comment lines yield no directive and the block goes to its own map, which leaves client,
  // remote, two bare "--" lines and two tag-like lines.
  ASSERT_EQ(lines->directives.size(), 6u);
  EXPECT_EQ(lines->directives[0].name, "client");
  EXPECT_EQ(lines->directives[1].name, "remote");
  EXPECT_EQ(lines->directives[1].args, (Tokens{"vpn.example.com", "1194"}));
  EXPECT_EQ(lines->directives[2].name, "");  // a bare "--" is the empty name
  EXPECT_EQ(lines->directives[2].args, (Tokens{"x"}));
  EXPECT_EQ(lines->directives[3].name, "");
  // A closing tag outside a block, or an opening tag without its ">", is an ordinary directive at
  // this level.
  EXPECT_EQ(lines->directives[4].name, "</cert>");
  EXPECT_EQ(lines->directives[5].name, "<ca");
  ASSERT_EQ(lines->blocks.size(), 1u);
  // Blank lines at both ends of a block go and the spaces around a line are trimmed, but the inner
  // blank line and the "#" line stay.
  EXPECT_EQ(lines->blocks.at("ca"), "-----BEGIN CERTIFICATE-----\n# kept inside\n\nabc");
}

TEST(ReadProfileLines, Refusals) {
  struct Case {
    std::string_view name, text;
    ReaderError want;
  };
  // Tags are reported in lower case. An empty first block still counts as a duplicate, and "dev
  // tap" passes here, so the open quote on the next line decides the error.
  const Case cases[] = {
      {"closed only by another block's tag", "<ca>\nx\n</cert>\n", malformed("<ca>")},
      {"unclosed block", "remote a\n<tls-auth>\nx", malformed("<tls-auth>")},
      {"second block of a name, first empty", "<key>\n</key>\n<KEY>\nx\n</key>", malformed("<key>")},
      {"unknown block", "<peer-fingerprint>\nx\n</peer-fingerprint>", unsupported_option("<peer-fingerprint>")},
      {"spaces kept in the tag", "< Ca >", unsupported_option("< ca >")},
      {"empty tag", "<>", unsupported_option("<>")},
      {"syntax error after a bad directive", "dev tap\nup \"x", malformed()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto lines = read_profile_lines(c.text);
    ASSERT_FALSE(lines);
    EXPECT_EQ(lines.error(), c.want);
  }
}

}  // namespace
}  // namespace zorv::importer
