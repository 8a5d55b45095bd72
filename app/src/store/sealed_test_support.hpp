// Shared by the store tests that need a vault key or hand-sealed records.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "store/base64.hpp"
#include "store/envelope.hpp"
#include "store/sealed_payload.hpp"

namespace zorv::store::testing {

inline VaultKey test_key(std::uint8_t fill) {
  VaultKey key;
  key.bytes.fill(fill);
  return key;
}

// The base64 envelope of any plaintext under any associated data.
inline std::string seal_text(const VaultKey& key, std::string_view plaintext, std::string_view associated) {
  auto sealed = seal_envelope(key, as_bytes(plaintext), as_bytes(associated));
  EXPECT_TRUE(sealed.ok());
  return sealed.ok() ? encode_base64(*sealed) : std::string();
}

// A user-imported record whose payload opens under `key`.
inline ConfigRecord user_record(const VaultKey& key, std::string config_id,
                                const nlohmann::json& payload = {{"config", nlohmann::json::object()},
                                                                 {"transport", "WG"}}) {
  ConfigRecord r;
  r.config_id = std::move(config_id);
  r.origin = RecordOrigin::kUserImported;
  r.payload_format = std::string(kUserPayloadFormat);
  r.display_name = r.config_id;
  auto sealed = seal_config_payload(key, r.config_id, true, r.payload_format, payload);
  EXPECT_TRUE(sealed.ok());
  if (sealed.ok()) r.encrypted_payload = *sealed;
  return r;
}

}  // namespace zorv::store::testing
