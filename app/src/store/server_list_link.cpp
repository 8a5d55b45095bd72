/*
 * Names a server list by a shortened hash of its link and seals the link under that name. The id
 * is taken as given when sealing, so opening needs the same id again.
 */
#include "store/server_list_link.hpp"

#include <array>
#include <cstdint>

#include <openssl/evp.h>

#include "store/base64.hpp"
#include "store/byte_view.hpp"
#include "store/envelope.hpp"
#include "store/sealed_payload.hpp"

namespace zorv::store {
namespace {

// Changing this gives every link a different id, so lists stored under the earlier ids would no
// longer be matched.
constexpr std::size_t kListIdDigestBytes = 8;  // 16 hex digits

}  // namespace

std::string server_list_id(std::string_view https_link) {
  // Holds the full SHA-256 output, which is written whole before being cut down.
  std::array<std::uint8_t, 32> digest{};
  unsigned int size = 0;
  // A one-shot digest of a short text cannot fail short of memory exhaustion.
  EVP_Digest(https_link.data(), https_link.size(), digest.data(), &size, EVP_sha256(), nullptr);
  return std::string(kServerListIdPrefix) + to_lower_hex(ByteView(digest).first(kListIdDigestBytes));
}

Result<std::string> seal_server_list_link(const VaultKey& key, std::string_view list_id, std::string_view https_link) {
  Result<Bytes> sealed = seal_envelope(key, as_bytes(https_link), as_bytes(server_list_associated_data(list_id)));
  if (!sealed) return sealed.error();
  return encode_base64(*sealed);
}

}  // namespace zorv::store
