// Sealed values in the store: configuration payloads in ConfigRecord.encryptedPayload, tokens in
// the token map, server-list addresses in ServerList.sealedUrl. Each envelope's associated data
// ties it to its place, so an envelope copied into another record, name or list does not open.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "result.hpp"
#include "select/records.hpp"
#include "store/store_error.hpp"
#include "store/vault_key.hpp"

namespace zorv::store {

inline constexpr std::string_view kUserPayloadFormat = "imported-connect-v1";
inline constexpr std::string_view kCatalogPayloadFormat = "zorv-catalog-v2";

// The opened payload may nest arrays and objects this deep, the top level counting as 1.
inline constexpr std::size_t kMaxPayloadDepth = 127;

// "<id>|<kind>|<format>", taken as they are: nothing is escaped.
std::string config_payload_associated_data(std::string_view config_id, RecordOrigin origin,
                                           std::string_view payload_format);
std::string token_associated_data(std::string_view name);           // "<name>|TOKEN|token-v1"
std::string server_list_associated_data(std::string_view list_id);  // "<id>|SERVER_LIST|list-url-v1"

// to_json_text of the payload, sealed and base64-encoded. Fails with the envelope's code
// ("PAYLOAD_SIZE" for a text over 1 MiB).
Result<std::string> seal_config_payload(const VaultKey& key, std::string_view config_id, bool user_imported,
                                        std::string_view payload_format, const nlohmann::json& payload);

// The record's payload. "ENVELOPE_ENCODING" when encryptedPayload is not canonical base64 (no
// decryption is tried), the envelope's code unchanged, or "PAYLOAD_JSON" when the plaintext is not
// exactly one JSON document.
Result<nlohmann::json> open_config_payload(const VaultKey& key, const ConfigRecord& record);

// One JSON document of any type: nested at most kMaxPayloadDepth deep, only JSON white space after
// it; no byte-order mark, no NUL byte anywhere.
std::optional<nlohmann::json> parse_payload_json(std::string_view text);

}  // namespace zorv::store
