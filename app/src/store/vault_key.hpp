// The 32-byte vault key: made once at start-up, held by the engine for the whole run, passed to
// every seal, open and keyed derivation. Never written to the store file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zorv::store {

inline constexpr std::size_t kVaultKeyBytes = 32;

enum class KeySource { kSecretService, kFile };

struct VaultKey {
  KeySource source = KeySource::kFile;
  std::array<std::uint8_t, kVaultKeyBytes> bytes{};
  // True when no earlier key was found and this one was made during this start: start-up passes
  // it to the prune, which then keeps a copy of a store that held records sealed under another key.
  bool made_this_start = false;
};

// The snapshot's key storage text: "secretService" or "file".
constexpr std::string_view key_source_text(KeySource source) {
  return source == KeySource::kSecretService ? "secretService" : "file";
}

}  // namespace zorv::store
