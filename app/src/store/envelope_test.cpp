#include "store/envelope.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "store/base64.hpp"

namespace zorv::store {
namespace {

Bytes sealing_key(std::uint8_t fill) { return Bytes(kVaultKeyBytes, fill); }

Bytes seal_ok(ByteView key, std::string_view plaintext, std::string_view ad) {
  auto sealed = seal_envelope(key, as_bytes(plaintext), as_bytes(ad));
  EXPECT_TRUE(sealed.ok()) << sealed.error().code;
  return sealed.ok() ? *sealed : Bytes{};
}

std::string code_of(const Result<Bytes>& r) { return r.ok() ? "OK" : std::string(r.error().code.text()); }

TEST(Envelope, OneByteSealsIntoThirtyBytesAndFortyCharactersAndOpens) {
  const Bytes key = sealing_key(7);
  Bytes envelope = seal_ok(key, "x", "id|KIND|fmt");
  ASSERT_EQ(envelope.size(), 30u);
  EXPECT_EQ(envelope[0], 1);
  EXPECT_EQ(encode_base64(envelope).size(), 40u);

  auto opened = open_envelope(key, envelope, as_bytes("id|KIND|fmt"));
  ASSERT_TRUE(opened.ok()) << opened.error().code;
  EXPECT_EQ(as_text(*opened), "x");
}

TEST(Envelope, LargestPlaintextRoundTripsAndSizeLimitsHold) {
  const Bytes key = sealing_key(1);
  Bytes big(kMaxPlaintextBytes);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 31);
  auto sealed = seal_envelope(key, big, {});
  ASSERT_TRUE(sealed.ok());
  EXPECT_EQ(sealed->size(), 1048605u);
  auto opened = open_envelope(key, *sealed, {});
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(*opened, big);

  Bytes too_big(kMaxPlaintextBytes + 1, 0);
  EXPECT_EQ(code_of(seal_envelope(key, too_big, {})), "PAYLOAD_SIZE");
  EXPECT_EQ(code_of(seal_envelope(key, Bytes{}, {})), "PAYLOAD_SIZE");
}

TEST(Envelope, ChecksRunInTheirOrder) {
  const Bytes key = sealing_key(2);
  const Bytes short_key(31, 2);
  const Bytes valid = seal_ok(key, "payload", "ad");
  Bytes version_two = valid;
  version_two[0] = 2;
  Bytes too_short(29, 2);  // wrong version too: size is looked at first
  Bytes too_long(kMaxEnvelopeBytes + 1, 2);

  struct Case {
    const char* name;
    Result<Bytes> result;
    const char* want;
  };
  Case cases[] = {
      {"seal: empty plaintext before key", seal_envelope(short_key, Bytes{}, {}), "PAYLOAD_SIZE"},
      {"seal: short key", seal_envelope(short_key, as_bytes("p"), {}), "KEY_INVALID"},
      {"seal: long key", seal_envelope(Bytes(33, 0), as_bytes("p"), {}), "KEY_INVALID"},
      {"open: 29 bytes", open_envelope(key, too_short, {}), "ENVELOPE_SIZE"},
      {"open: 1,048,606 bytes", open_envelope(key, too_long, {}), "ENVELOPE_SIZE"},
      {"open: version 2, rest intact", open_envelope(key, version_two, as_bytes("ad")), "ENVELOPE_VERSION"},
      {"open: version before key", open_envelope(short_key, version_two, as_bytes("ad")), "ENVELOPE_VERSION"},
      {"open: short key", open_envelope(short_key, valid, as_bytes("ad")), "KEY_INVALID"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(code_of(c.result), c.want);
  }
}

TEST(Envelope, AnyChangeFailsToOpenAndReleasesNothing) {
  const Bytes key = sealing_key(3);
  const std::string ad = "cfg-1|USER_IMPORTED|imported-connect-v1";
  const Bytes envelope = seal_ok(key, "secret!", ad);

  // Every bit after the version byte: nonce, ciphertext and tag.
  for (std::size_t byte = 1; byte < envelope.size(); ++byte) {
    for (int bit = 0; bit < 8; ++bit) {
      Bytes changed = envelope;
      changed[byte] ^= static_cast<std::uint8_t>(1u << bit);
      auto r = open_envelope(key, changed, as_bytes(ad));
      ASSERT_EQ(code_of(r), "DECRYPT_FAILED") << "byte " << byte << " bit " << bit;
    }
  }
  for (std::size_t i = 0; i < ad.size(); ++i) {
    std::string other = ad;
    other[i] ^= 0x01;
    ASSERT_EQ(code_of(open_envelope(key, envelope, as_bytes(other))), "DECRYPT_FAILED") << "ad byte " << i;
  }
  EXPECT_EQ(code_of(open_envelope(key, envelope, as_bytes(ad + "x"))), "DECRYPT_FAILED");
  EXPECT_EQ(code_of(open_envelope(key, envelope, {})), "DECRYPT_FAILED");
  EXPECT_EQ(code_of(open_envelope(sealing_key(4), envelope, as_bytes(ad))), "DECRYPT_FAILED");
}

TEST(Envelope, SealingTwiceGivesTwoEnvelopesThatBothOpen) {
  const Bytes key = sealing_key(5);
  const Bytes a = seal_ok(key, "same", "ad");
  const Bytes b = seal_ok(key, "same", "ad");
  EXPECT_NE(a, b);
  EXPECT_FALSE(std::equal(a.begin() + 1, a.begin() + 13, b.begin() + 1));
  for (const Bytes* e : {&a, &b}) {
    auto opened = open_envelope(key, *e, as_bytes("ad"));
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(as_text(*opened), "same");
  }
}

// Associated data over 2^36 bytes, backed by reserved address space that is never touched.
TEST(Envelope, OversizedAssociatedDataFailsWithoutBeingRead) {
  const std::size_t size = kMaxAssociatedDataBytes + 1;
  void* region = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (region == MAP_FAILED) GTEST_SKIP() << "cannot reserve 64 GiB of address space";
  const ByteView huge{static_cast<const std::uint8_t*>(region), size};
  const Bytes key = sealing_key(6);
  EXPECT_EQ(code_of(seal_envelope(key, as_bytes("p"), huge)), "ENCRYPT_FAILED");
  EXPECT_EQ(code_of(open_envelope(key, seal_ok(key, "p", ""), huge)), "DECRYPT_FAILED");
  ::munmap(region, size);
}

TEST(Envelope, TextFormOtherThanCanonicalNeverDecodes) {
  const Bytes key = sealing_key(8);
  // A two-byte plaintext gives a 31-byte envelope: its text ends in "==". Seal until the text also
  // holds a character that the URL-safe alphabet spells differently.
  std::string text;
  for (int i = 0; i < 200 && text.find_first_of("+/") == std::string::npos; ++i) {
    text = encode_base64(seal_ok(key, "ab", "ad"));
  }
  ASSERT_NE(text.find_first_of("+/"), std::string::npos);
  ASSERT_TRUE(text.ends_with("=="));
  ASSERT_TRUE(decode_base64_strict(text).has_value());

  std::string url_safe = text;
  std::replace(url_safe.begin(), url_safe.end(), '+', '-');
  std::replace(url_safe.begin(), url_safe.end(), '/', '_');
  for (const std::string& bad : {text.substr(0, text.size() - 2), text + "\n", url_safe}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(decode_base64_strict(bad).has_value());
  }
}

// An independent AES-GCM (Debian's python3-cryptography) in both directions.
std::string run_python(const std::string& script) {
  std::string command = "/usr/bin/python3 -c '" + script + "' 2>&1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return "popen failed";
  std::string out;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  ::pclose(pipe);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(Envelope, AgreesWithAnIndependentAesGcm) {
  Bytes key(kVaultKeyBytes);
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(0xA0 + i);
  const std::string plaintext = "{\"transport\":\"vless\",\"config\":{}}";
  const std::string ad = "id-9|ZORV_MANAGED|catalog-v1";
  const std::string key_hex = to_lower_hex(key);
  const std::string ad_hex = to_lower_hex(as_bytes(ad));

  // Ours seals, theirs opens.
  const Bytes envelope = seal_ok(key, plaintext, ad);
  const std::string env_hex = to_lower_hex(envelope);
  std::string opened =
      run_python("from cryptography.hazmat.primitives.ciphers.aead import AESGCM as G; e=bytes.fromhex(\"" + env_hex +
                 "\"); print(G(bytes.fromhex(\"" + key_hex + "\")).decrypt(e[1:13], e[13:], bytes.fromhex(\"" + ad_hex +
                 "\")).hex())");
  EXPECT_EQ(opened, to_lower_hex(as_bytes(plaintext)));

  // Theirs seals, ours opens.
  std::string theirs = run_python(
      "import os; from cryptography.hazmat.primitives.ciphers.aead import AESGCM as G; n=os.urandom(12); "
      "print((b\"\\x01\"+n+G(bytes.fromhex(\"" +
      key_hex + "\")).encrypt(n, bytes.fromhex(\"" + to_lower_hex(as_bytes(plaintext)) + "\"), bytes.fromhex(\"" +
      ad_hex + "\"))).hex())");
  ASSERT_EQ(theirs.size(), 2 * (plaintext.size() + kEnvelopeOverheadBytes)) << theirs;
  Bytes their_envelope;
  for (std::size_t i = 0; i < theirs.size(); i += 2) {
    their_envelope.push_back(static_cast<std::uint8_t>(std::stoi(theirs.substr(i, 2), nullptr, 16)));
  }
  auto ours = open_envelope(key, their_envelope, as_bytes(ad));
  ASSERT_TRUE(ours.ok()) << ours.error().code;
  EXPECT_EQ(as_text(*ours), plaintext);
}

}  // namespace
}  // namespace zorv::store
