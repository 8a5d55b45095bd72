#include "store/base64.hpp"

#include <gtest/gtest.h>

namespace zorv::store {
namespace {

TEST(Base64, EncodesWithPaddingAndRoundTripsEveryTailLength) {
  // RFC 4648 test vectors.
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : vectors) {
    SCOPED_TRACE(plain);
    EXPECT_EQ(encode_base64(as_bytes(plain)), encoded);
    auto decoded = decode_base64_strict(encoded);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(as_text(*decoded), plain);
  }
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
  for (std::size_t n = 0; n <= all.size(); n += 37) {
    SCOPED_TRACE(n);
    ByteView part{all.data(), n};
    auto back = decode_base64_strict(encode_base64(part));
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(std::equal(back->begin(), back->end(), part.begin(), part.end()));
  }
  EXPECT_EQ(encode_base64(as_bytes("\xfb\xff")), "+/8=");
}

TEST(Base64, RefusesEveryNonCanonicalText) {
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"padding removed", "Zg"},
      {"one pad of two", "Zg="},
      {"extra padding", "Zm8=="},
      {"padding group added", "Zm9v===="},
      {"pad in the middle", "Zg==Zm9v"},
      {"pad before data", "Z=g="},
      {"unused bits set, one byte", "Zh=="},
      {"unused bits set, two bytes", "Zm9="},
      {"trailing line feed", "Zm9v\n"},
      {"line break inside", "Zm9v\nYmFy"},
      {"leading blank", " Zm9v"},
      {"url-safe minus", "-_8="},
      {"url-safe underscore", "Zm_v"},
      {"zero byte", std::string{"Zm9", 3} + '\0'},
      {"non-ASCII", "Zm9\xc3\xa9"},
      {"wrong length", "Zm9vY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(decode_base64_strict(c.text).has_value());
  }
}

}  // namespace
}  // namespace zorv::store
