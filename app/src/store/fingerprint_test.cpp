#include "store/fingerprint.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "json/json_text.hpp"
#include "store/byte_view.hpp"
#include "store/sealed_test_support.hpp"
#include "store/store_test_support.hpp"

namespace zorv::store {
namespace {

using testing::is_lower_hex_64;
using testing::test_key;

std::string single_hmac_hex(ByteView key, std::string_view text) {
  unsigned char out[32];
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), as_bytes(text).data(), text.size(), out, &len);
  return to_lower_hex(ByteView{out, len});
}

TEST(Fingerprint, StableForTheSameJsonTextWhateverTheKeyOrder) {
  const VaultKey key = test_key(0x11);
  const auto a = nlohmann::json::parse(R"({"transport":"vless","config":{"server":"h","port":443}})");
  const auto b = nlohmann::json::parse(R"({ "config": {"port": 443, "server": "h"}, "transport": "vless" })");
  const std::string fa = compute_fingerprint(key, zorv::json::to_json_text(a)).value();
  EXPECT_TRUE(is_lower_hex_64(fa)) << fa;
  EXPECT_EQ(fa, compute_fingerprint(key, zorv::json::to_json_text(b)).value());
  EXPECT_EQ(fa, compute_fingerprint(key, zorv::json::to_json_text(a)).value());

  const auto c = nlohmann::json::parse(R"({"transport":"vless","config":{"server":"h","port":444}})");
  EXPECT_NE(fa, compute_fingerprint(key, zorv::json::to_json_text(c)).value());
}

TEST(Fingerprint, DependsOnTheKeyAndUsesTheDerivedKeyNotTheVaultKey) {
  const VaultKey key = test_key(0x22);
  const std::string text = R"({"config":{},"transport":"trojan"})";
  const std::string f = compute_fingerprint(key, text).value();
  EXPECT_NE(f, compute_fingerprint(test_key(0x23), text).value());
  EXPECT_NE(f, single_hmac_hex(key.bytes, text));

  // The two steps written out with an independent HMAC call.
  unsigned char step1[32];
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.bytes.data(), 32, as_bytes(kFingerprintLabel).data(), kFingerprintLabel.size(), step1, &len);
  EXPECT_EQ(f, single_hmac_hex(ByteView{step1, 32}, text));

  EXPECT_TRUE(is_lower_hex_64(compute_fingerprint(key, "").value()));
}

TEST(NetworkProfileKey, IsStableAndDiffersFromTheFingerprintKey) {
  const VaultKey key = test_key(0x33);
  const DerivedKey profile = derive_network_profile_key(key).value();
  EXPECT_EQ(profile, derive_network_profile_key(key).value());
  EXPECT_NE(profile, derive_network_profile_key(test_key(0x34)).value());
  EXPECT_EQ(to_lower_hex(profile), single_hmac_hex(key.bytes, kNetworkProfileLabel));
  EXPECT_NE(to_lower_hex(profile), single_hmac_hex(key.bytes, kFingerprintLabel));
}

}  // namespace
}  // namespace zorv::store
