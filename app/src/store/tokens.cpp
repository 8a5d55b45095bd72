/*
 * Seals tokens into the store's map as base64 text and opens them again. Both directions build the
 * associated data from the token's name, which ties an envelope to the name it was sealed under.
 */
#include "store/tokens.hpp"

#include "store/base64.hpp"
#include "store/envelope.hpp"
#include "store/sealed_payload.hpp"
#include "text.hpp"

namespace zorv::store {

std::optional<std::string> open_token(const StoreData& data, const VaultKey& key, std::string_view name) {
  const auto it = data.tokens.find(std::string(name));
  if (it == data.tokens.end()) return std::nullopt;
  const std::optional<Bytes> envelope = decode_base64_strict(it->second);
  if (!envelope) return std::nullopt;
  auto plaintext = open_envelope(key, *envelope, as_bytes(token_associated_data(name)));
  if (!plaintext) return std::nullopt;
  std::string token(as_text(*plaintext));
  if (!text::is_valid_utf8(token)) return std::nullopt;
  return token;
}

void save_token(StoreState& state, const VaultKey& key, std::string_view name, std::optional<std::string_view> token) {
  std::optional<Bytes> sealed;
  if (token) {
    // An empty token fails the seal ("PAYLOAD_SIZE") and so removes the name, like no token.
    if (auto r = seal_envelope(key, as_bytes(*token), as_bytes(token_associated_data(name)))) sealed = std::move(*r);
  }
  // A failed seal leaves `sealed` empty as well, so an older token under this name is erased
  // rather than left in place of the new one.
  if (sealed) {
    state.data.tokens.insert_or_assign(std::string(name), encode_base64(*sealed));
  } else {
    state.data.tokens.erase(std::string(name));
  }
  save_store_keeping_changes(state);
}

}  // namespace zorv::store
