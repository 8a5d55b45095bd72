#include "store/fingerprint.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdlib>

#include "store/byte_view.hpp"

namespace zorv::store {
namespace {

DerivedKey hmac_sha256(ByteView key, ByteView message) {
  DerivedKey out{};
  unsigned int len = 0;
  // Cannot fail with SHA-256 and in-memory buffers short of running out of memory, which is
  // fatal everywhere in the client.
  if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), message.data(), message.size(), out.data(),
           &len) == nullptr ||
      len != out.size()) {
    std::abort();
  }
  return out;
}

}  // namespace

std::string compute_fingerprint(const VaultKey& key, std::string_view text) {
  DerivedKey fingerprint_key = hmac_sha256(key.bytes, as_bytes(kFingerprintLabel));
  DerivedKey mac = hmac_sha256(fingerprint_key, as_bytes(text));
  OPENSSL_cleanse(fingerprint_key.data(), fingerprint_key.size());
  return to_lower_hex(mac);
}

DerivedKey derive_network_profile_key(const VaultKey& key) {
  return hmac_sha256(key.bytes, as_bytes(kNetworkProfileLabel));
}

}  // namespace zorv::store
