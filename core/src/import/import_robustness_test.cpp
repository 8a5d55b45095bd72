// Hostile input never crashes or throws: every refusal is a code, every success writes valid JSON.
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "import/import_config.hpp"
#include "import/link_test_support.hpp"

namespace zorv::importer {
namespace {

// Starting points for the tests below, chosen to cover different syntax: nested escapes (the path
// decodes to "/ws?ed=2048") and a non-ASCII name, a bracketed IPv6 host, and a password with an
// escaped "@".
const char* const kValidLinks[] = {
    "vless://0b5f6e2c-3a4d-4e5f-8a9b-0c1d2e3f4a5b@srv.example:443?security=tls&type=ws&path=%2Fws%3Fed%3D2048"
    "&host=cdn.example&alpn=h2,http/1.1&fp=chrome#Caf%C3%A9",
    "vless://0b5f6e2c-3a4d-4e5f-8a9b-0c1d2e3f4a5b@[2001:db8::1]:8443?security=reality&type=grpc"
    "&pbk=SbVKOEMjK0sIlbwg4akyBg5mL5KZwwB-ed4eEE7YnRc&sid=0123abcd&sni=www.site.example&serviceName=s",
    "trojan://p%40ss@srv.example:443?type=ws&wspath=/ws&peer=front.example&allowInsecure=1#name",
};

using testing::expect_well_formed;

// The full link must import first, otherwise its prefixes would prove little. The lengths run from
// 0 to the full size inclusive, so cuts also fall inside escapes such as "%C3" and inside the
// brackets of the IPv6 host.
TEST(ImportRobustness, EveryPrefixOfValidLinks) {
  for (std::string_view link : kValidLinks) {
    ASSERT_TRUE(import_config(link).ok()) << link;
    for (std::size_t n = 0; n <= link.size(); ++n) {
      SCOPED_TRACE(std::string(link.substr(0, n)));
      expect_well_formed(import_config(link.substr(0, n)));
    }
  }
}

TEST(ImportRobustness, RandomByteMutations) {
  // A fixed seed makes each run try the same mutations, so a failure can be repeated.
  std::mt19937 random(12345);
  // "aZ09" is a separate literal because a hex escape takes every hex digit after it: "\x80a"
  // would be read as one escape.
  const std::string alphabet = std::string("%@:/?#&=[]+-_.,;\\ \t\r\n\x7F\xC2\x85\xFF\xE3\x80\x80") + "aZ09";
  for (std::string_view link : kValidLinks) {
    for (int round = 0; round < 3000; ++round) {
      std::string mutated(link);
      const int edits = 1 + static_cast<int>(random() % 4);
      for (int e = 0; e < edits; ++e) {
        // The position may equal the size, which is a valid place to insert and keeps the modulus
        // above zero once the text is empty. Erasing and replacing need an existing byte, hence
        // their checks.
        const std::size_t at = random() % (mutated.size() + 1);
        const char c = alphabet[random() % alphabet.size()];
        switch (random() % 3) {
          case 0:
            mutated.insert(mutated.begin() + static_cast<std::ptrdiff_t>(at), c);
            break;
          case 1:
            if (at < mutated.size()) mutated.erase(at, 1);
            break;
          default:
            if (at < mutated.size()) mutated[at] = c;
            break;
        }
      }
      SCOPED_TRACE(mutated);
      expect_well_formed(import_config(mutated));
    }
  }
}

TEST(ImportRobustness, BadEscapesAndEncodings) {
  // Covers non-hex and cut-off escapes, overlong UTF-8 (C0 AF), an encoded surrogate (ED A0 80), a
  // lead byte beyond the Unicode range (F5) and NUL, raw or escaped, in different parts of the
  // link.
  for (const char* text :
       {"vless://%ZZ@h.example:1", "trojan://p@h.example:1#%", "trojan://p@h.example:1?%=%",
        "trojan://p@h.example:1?a=%C0%AF", "trojan://p@h.example:1#%ED%A0%80", "vless://\xC0\xAF@h.example:1",
        "trojan://p@h.example:1#\xF5\x80\x80\x80", "trojan://p@h.example:1?sni=%00", "trojan://%00@h.example:1"}) {
    SCOPED_TRACE(text);
    expect_well_formed(import_config(text));
  }
}

TEST(ImportRobustness, OneMegabyte) {
  const std::string big(1 << 20, 'a');
  const ImportResult got = import_config(big);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().code, ImportErrorCode::TOO_LARGE);
  // The size limit must also win when the text starts as a proper link and the bulk sits in its
  // fragment.
  const ImportResult big_link = import_config("trojan://p@h.example:1#" + big);
  ASSERT_FALSE(big_link.ok());
  EXPECT_EQ(big_link.error().code, ImportErrorCode::TOO_LARGE);
}

}  // namespace
}  // namespace zorv::importer
