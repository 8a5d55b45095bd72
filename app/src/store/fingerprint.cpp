#include "store/fingerprint.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "store/byte_view.hpp"
#include "store/store_error.hpp"

namespace zorv::store {
namespace {

// With SHA-256 and in-memory buffers only a library short of memory fails; the caller decides.
Result<DerivedKey> hmac_sha256(ByteView key, ByteView message) {
  DerivedKey out{};
  unsigned int len = 0;
  if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), message.data(), message.size(), out.data(), &len) ==
          nullptr ||
      len != out.size()) {
    return Error{StoreCode::kFingerprintFailed, "HMAC-SHA256 failed"};
  }
  return out;
}

}  // namespace

Result<std::string> compute_fingerprint(const VaultKey& key, std::string_view text) {
  auto fingerprint_key = hmac_sha256(key.bytes, as_bytes(kFingerprintLabel));
  if (!fingerprint_key) return fingerprint_key.error();
  auto mac = hmac_sha256(*fingerprint_key, as_bytes(text));
  OPENSSL_cleanse(fingerprint_key->data(), fingerprint_key->size());
  if (!mac) return mac.error();
  return to_lower_hex(*mac);
}

Result<DerivedKey> derive_network_profile_key(const VaultKey& key) {
  return hmac_sha256(key.bytes, as_bytes(kNetworkProfileLabel));
}

}  // namespace zorv::store
