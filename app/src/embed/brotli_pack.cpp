/*
 * Compresses page files with Brotli and turns SHA-256 digests into the two text forms the packer
 * needs, a quoted CSP source and lower-case hex. The quality from brotli_quality_for() is meant to
 * be passed on to brotli_compress(), which also picks the encoder mode by it.
 */
#include "embed/brotli_pack.hpp"

#include <brotli/encode.h>
#include <openssl/evp.h>

#include <array>
#include <stdexcept>

#include "store/base64.hpp"

namespace zorv::embed {
namespace {

constexpr int kBrotliWindowBits = 22;

std::array<std::uint8_t, 32> sha256(std::string_view data) {
  std::array<std::uint8_t, 32> digest{};
  unsigned int size = 0;
  EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_sha256(), nullptr);
  return digest;
}

}  // namespace

// Only the end of the path counts and case matters, so "/a.PNG" gets the top quality like a
// script.
int brotli_quality_for(std::string_view path) {
  for (std::string_view ending : {".png", ".webp", ".jpg", ".jpeg", ".woff2"}) {
    if (path.ends_with(ending)) return 4;
  }
  return BROTLI_MAX_QUALITY;
}

std::string brotli_compress(std::string_view data, int quality) {
  // Room for the worst case, so one encoder call is enough; it then puts the real length into
  // size.
  std::string out(BrotliEncoderMaxCompressedSize(data.size()), '\0');
  std::size_t size = out.size();
  const BrotliEncoderMode mode = quality == BROTLI_MAX_QUALITY ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC;
  if (!BrotliEncoderCompress(quality, kBrotliWindowBits, mode, data.size(),
                             reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    // Only a build tool calls this; a failed compression stops the build.
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(size);
  return out;
}

std::string csp_script_hash(std::string_view script) {
  const std::array<std::uint8_t, 32> digest = sha256(script);
  // 8 characters before the digest, 44 for its 32 bytes in base64 and the closing quote make 53.
  return "'sha256-" + store::encode_base64(digest) + "'";
}

std::string sha256_hex(std::string_view data) { return store::to_lower_hex(sha256(data)); }

}  // namespace zorv::embed
