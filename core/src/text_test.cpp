#include "text.hpp"

#include <gtest/gtest.h>

namespace zorv::text {
namespace {

TEST(Utf8, RejectsIllFormedSequences) {
  struct Case {
    const char* name;
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"ascii", "abc", true},
      {"cyrillic", "\xD0\x9F\xD1\x80\xD0\xB8", true},
      {"emoji", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", true},
      {"max scalar", "\xF4\x8F\xBF\xBF", true},
      {"overlong slash", "\xC0\xAF", false},
      {"overlong 3-byte", "\xE0\x80\xAF", false},
      {"overlong 4-byte", "\xF0\x80\x80\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"truncated 2-byte", "a\xD0", false},
      {"truncated 4-byte", "\xF0\x9F\x87", false},
      {"lone continuation", "\x80", false},
      {"0xFF", "\xFF", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid);
    EXPECT_EQ(decode_utf8(c.bytes).has_value(), c.valid);
  }
}

TEST(Utf8, DecodeEncodeRoundTripAndCounts) {
  const std::string mixed = "ab \xD0\x96\xD0\xB0 \xF0\x9F\x98\x80!";  // "ab Жа 😀!"
  const auto scalars = decode_utf8(mixed);
  ASSERT_TRUE(scalars);
  EXPECT_EQ(scalars->size(), 8u);
  EXPECT_EQ((*scalars)[6], U'\U0001F600');
  EXPECT_EQ(encode_utf8(*scalars), mixed);
  EXPECT_EQ(count_scalars(mixed), 8u);
  EXPECT_EQ(cut_scalars(mixed, 4), "ab \xD0\x96");
  EXPECT_EQ(cut_scalars(mixed, 7), "ab \xD0\x96\xD0\xB0 \xF0\x9F\x98\x80");
  EXPECT_EQ(cut_scalars(mixed, 100), mixed);
  EXPECT_EQ(cut_scalars(mixed, 0), "");
}

TEST(Utf8, ReplacementMakesAnyBytesValid) {
  EXPECT_EQ(to_valid_utf8("a\xFF"
                          "b\xC0\xAF"),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(to_valid_utf8("ok \xD0\x96"), "ok \xD0\x96");
}

TEST(Trim, RemovesUnicodeWhiteSpaceOnly) {
  struct Case {
    const char* name;
    std::string in, want;
  };
  const Case cases[] = {
      {"ascii blanks", " \t\r\n x y \n", "x y"},
      {"no-break space and ideographic space", "\xC2\xA0x\xE3\x80\x80", "x"},
      {"next line and line separator", "\xC2\x85x\xE2\x80\xA8", "x"},
      {"zero width space is not white space", "\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},
      {"BOM is not white space", "\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},
      {"all blank", " \xE2\x80\x83 ", ""},
      {"ill-formed end kept", " x\xFF ", "x\xFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(trim(c.in), c.want);
  }
}

TEST(AsciiCase, FoldsAsciiLettersOnly) {
  EXPECT_EQ(to_ascii_lower("AbC-\xD0\x96"), "abc-\xD0\x96");
  EXPECT_EQ(to_ascii_upper("vless"), "VLESS");
  EXPECT_TRUE(equals_ascii_ci("Null", "nULL"));
  EXPECT_FALSE(equals_ascii_ci("\xD0\x96", "\xD0\xB6"));  // Ж vs ж: not ASCII
  EXPECT_TRUE(starts_with_ascii_ci("VLESS://x", "vless://"));
}

TEST(PercentDecode, DecodesOnceAndRefusesBrokenEscapes) {
  struct Case {
    const char* name;
    std::string_view in;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"both cases", "a%2fb%2Fc", "a/b/c"},
      {"decoded once", "%252e", "%2e"},
      {"bytes, not text", "%FF%00", std::string{"\xFF\0", 2}},
      {"plus stays", "a+b", "a+b"},
      {"lone percent at the end", "a%", std::nullopt},
      {"one digit at the end", "a%4", std::nullopt},
      {"not hex", "%G1", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(percent_decode(c.in), c.want);
  }
}

TEST(DecodeScalarAt, OneScalarOrOneReplacedByte) {
  struct Case {
    const char* name;
    std::string_view bytes;
    std::size_t pos;
    char32_t value;
    std::size_t size;
  };
  const Case cases[] = {
      {"ASCII", "ab", 1, U'b', 1},
      {"two bytes", "x\xC3\xA9", 1, U'\u00E9', 2},
      {"regional indicator", "\xF0\x9F\x87\xA9", 0, 0x1F1E9, 4},
      {"U+FFFD itself", "\xEF\xBF\xBD", 0, U'\uFFFD', 3},
      {"lone continuation byte", "\x80x", 0, U'\uFFFD', 1},
      {"truncated at the end", "\xE2\x82", 0, U'\uFFFD', 1},
      {"overlong", "\xC0\xAF", 0, U'\uFFFD', 1},
      {"surrogate", "\xED\xA0\x80", 0, U'\uFFFD', 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScalarAt got = decode_scalar_at(c.bytes, c.pos);
    EXPECT_EQ(got.value, c.value);
    EXPECT_EQ(got.size, c.size);
  }
}

TEST(ByteOrderMark, OnlyOneLeadingMarkIsRemoved) {
  struct Case {
    const char* name;
    std::string_view text;
    std::string_view without;
  };
  const Case cases[] = {
      {"leading mark", "\xEF\xBB\xBFvless://a", "vless://a"},
      {"two marks: the second is text", "\xEF\xBB\xBF\xEF\xBB\xBFz", "\xEF\xBB\xBFz"},
      {"mark inside the text", "x\xEF\xBB\xBF", "x\xEF\xBB\xBF"},
      {"first two bytes of a mark", "\xEF\xBBz", "\xEF\xBBz"},
      {"only a mark", "\xEF\xBB\xBF", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(without_byte_order_mark(c.text), c.without);
  }
}

// The ends of each range and their neighbours, and a byte that a signed char makes negative.
TEST(HexDigit, DigitsAndTheFirstSixLettersOfEitherCase) {
  struct Case {
    char c;
    int value;
  };
  const Case cases[] = {
      {'0', 0},  {'9', 9},  {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15},    {'/', -1},
      {':', -1}, {'`', -1}, {'g', -1}, {'@', -1}, {'G', -1}, {'\xB0', -1}, {'\0', -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.c)));
    EXPECT_EQ(hex_digit_value(c.c), c.value);
    EXPECT_EQ(is_hex_digit(c.c), c.value >= 0);
  }
}

}  // namespace
}  // namespace zorv::text
