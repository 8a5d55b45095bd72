#include "store/envelope.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>
#include <string>

namespace zorv::store {
namespace {

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

Error code_only(StoreCode code) { return Error{code, {}}; }

CipherCtx new_ctx() { return CipherCtx{EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free}; }

// EVP takes int lengths; associated data may be far longer than INT_MAX, so it goes in slices.
bool feed_associated_data(EVP_CIPHER_CTX* ctx, ByteView ad, bool encrypting) {
  constexpr std::size_t kSlice = std::size_t{1} << 30;
  for (std::size_t off = 0; off < ad.size(); off += kSlice) {
    int len = 0;
    const int n = static_cast<int>(std::min(kSlice, ad.size() - off));
    const int ok = encrypting ? EVP_EncryptUpdate(ctx, nullptr, &len, ad.data() + off, n)
                              : EVP_DecryptUpdate(ctx, nullptr, &len, ad.data() + off, n);
    if (ok != 1) return false;
  }
  return true;
}

}  // namespace

Result<Bytes> seal_envelope(ByteView key, ByteView plaintext, ByteView associated_data) {
  if (plaintext.empty() || plaintext.size() > kMaxPlaintextBytes) return code_only(StoreCode::kPayloadSize);
  if (key.size() != kVaultKeyBytes) return code_only(StoreCode::kKeyInvalid);

  Bytes envelope(plaintext.size() + kEnvelopeOverheadBytes);
  envelope[0] = kEnvelopeVersion;
  std::uint8_t* nonce = envelope.data() + 1;
  std::uint8_t* ciphertext = nonce + kEnvelopeNonceBytes;
  std::uint8_t* tag = ciphertext + plaintext.size();
  if (RAND_bytes(nonce, static_cast<int>(kEnvelopeNonceBytes)) != 1) return code_only(StoreCode::kEncryptFailed);
  if (associated_data.size() > kMaxAssociatedDataBytes) return code_only(StoreCode::kEncryptFailed);

  CipherCtx ctx = new_ctx();
  int len = 0;
  const bool ok =
      ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kEnvelopeNonceBytes), nullptr) == 1 &&
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce) == 1 &&
      feed_associated_data(ctx.get(), associated_data, true) &&
      EVP_EncryptUpdate(ctx.get(), ciphertext, &len, plaintext.data(), static_cast<int>(plaintext.size())) == 1 &&
      static_cast<std::size_t>(len) == plaintext.size() &&
      EVP_EncryptFinal_ex(ctx.get(), ciphertext + len, &len) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kEnvelopeTagBytes), tag) == 1;
  if (!ok) {
    OPENSSL_cleanse(envelope.data(), envelope.size());
    return code_only(StoreCode::kEncryptFailed);
  }
  return envelope;
}

Result<Bytes> open_envelope(ByteView key, ByteView envelope, ByteView associated_data) {
  if (envelope.size() < kMinEnvelopeBytes || envelope.size() > kMaxEnvelopeBytes)
    return code_only(StoreCode::kEnvelopeSize);
  if (envelope[0] != kEnvelopeVersion) return code_only(StoreCode::kEnvelopeVersion);
  if (key.size() != kVaultKeyBytes) return code_only(StoreCode::kKeyInvalid);

  const std::uint8_t* nonce = envelope.data() + 1;
  const std::size_t ciphertext_size = envelope.size() - kEnvelopeOverheadBytes;
  // Ciphertext and tag in one working buffer, decrypted in place; released only when the tag
  // matches, wiped otherwise.
  Bytes working(envelope.begin() + 1 + kEnvelopeNonceBytes, envelope.end());
  if (associated_data.size() > kMaxAssociatedDataBytes) return code_only(StoreCode::kDecryptFailed);

  CipherCtx ctx = new_ctx();
  int len = 0;
  // OpenSSL compares the tag in constant time inside EVP_DecryptFinal_ex.
  const bool ok =
      ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kEnvelopeNonceBytes), nullptr) == 1 &&
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce) == 1 &&
      feed_associated_data(ctx.get(), associated_data, false) &&
      EVP_DecryptUpdate(ctx.get(), working.data(), &len, working.data(), static_cast<int>(ciphertext_size)) == 1 &&
      static_cast<std::size_t>(len) == ciphertext_size &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kEnvelopeTagBytes),
                          working.data() + ciphertext_size) == 1 &&
      EVP_DecryptFinal_ex(ctx.get(), working.data() + len, &len) == 1;
  if (!ok) {
    OPENSSL_cleanse(working.data(), working.size());
    return code_only(StoreCode::kDecryptFailed);
  }
  working.resize(ciphertext_size);
  return working;
}

Result<Bytes> seal_envelope(const VaultKey& key, ByteView plaintext, ByteView associated_data) {
  return seal_envelope(ByteView{key.bytes}, plaintext, associated_data);
}

Result<Bytes> open_envelope(const VaultKey& key, ByteView envelope, ByteView associated_data) {
  return open_envelope(ByteView{key.bytes}, envelope, associated_data);
}

}  // namespace zorv::store
