// UTF-8 text helpers shared by every parser. std::string carries bytes with no promise of UTF-8,
// so input is validated at the edges; the other helpers assume valid UTF-8 unless they say otherwise.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zorv::text {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, nothing truncated.
bool is_valid_utf8(std::string_view bytes);

// The scalar values of valid UTF-8; absent when the bytes are not valid UTF-8.
std::optional<std::u32string> decode_utf8(std::string_view bytes);

// One scalar value at `pos` (< s.size()) of any bytes and the bytes it takes; an ill-formed
// sequence gives U+FFFD over one byte, so a walk always moves on.
struct ScalarAt {
  char32_t value;
  std::size_t size;
};
ScalarAt decode_scalar_at(std::string_view s, std::size_t pos);

// Appends the UTF-8 form of one scalar value (callers pass scalar values only).
void append_utf8(std::string& out, char32_t scalar);
std::string encode_utf8(std::u32string_view scalars);

// Replaces every ill-formed sequence by U+FFFD, so that any bytes become valid UTF-8.
std::string to_valid_utf8(std::string_view bytes);

// Unicode White_Space property (the 25 code points of PropList.txt).
bool is_white_space(char32_t c);

// Trims Unicode White_Space from both ends. Ill-formed bytes at an end are kept, never split.
std::string_view trim(std::string_view s);
bool is_blank(std::string_view s);  // empty after trim

// Letter case is folded in ASCII only: other bytes pass through unchanged.
char to_ascii_lower(char c);
char to_ascii_upper(char c);
std::string to_ascii_lower(std::string_view s);
std::string to_ascii_upper(std::string_view s);
bool equals_ascii_ci(std::string_view a, std::string_view b);
bool starts_with_ascii_ci(std::string_view s, std::string_view prefix);

// The value of one hexadecimal digit of either case; -1 for any other byte.
int hex_digit_value(char c);
inline bool is_hex_digit(char c) { return hex_digit_value(c) >= 0; }

// Percent-escapes ("%" and two hex digits of either case) become their bytes, once; none for a
// broken escape. The result is bytes: callers that need text check it for UTF-8.
std::optional<std::string> percent_decode(std::string_view text);

// The UTF-8 byte order mark some editors put before a text; the text without it.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
std::string_view without_byte_order_mark(std::string_view s);

// Whether `word` is one of `words`, byte for byte.
bool is_one_of(std::string_view word, std::span<const std::string_view> words);

// Lengths and cuts in Unicode scalar values of valid UTF-8.
std::size_t count_scalars(std::string_view s);
// The longest prefix of at most max_scalars scalar values.
std::string_view cut_scalars(std::string_view s, std::size_t max_scalars);

}  // namespace zorv::text
