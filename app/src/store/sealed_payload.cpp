/*
 * Turns JSON payloads into base64 envelopes and back. Sealing and opening build the associated
 * text through the same join, so a record opens only while its id, origin and format equal the
 * values it was sealed with. Opening decodes, decrypts and then parses, and the first step to fail
 * decides the error code.
 */
#include "store/sealed_payload.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "json/json_guard.hpp"
#include "json/json_text.hpp"
#include "store/base64.hpp"
#include "store/envelope.hpp"

namespace zorv::store {
namespace {

std::string join_associated_data(std::string_view first, std::string_view kind, std::string_view format) {
  std::string out;
  // The 2 is for the two separators, so the appends fit in one allocation.
  out.reserve(first.size() + kind.size() + format.size() + 2);
  out.append(first).append("|").append(kind).append("|").append(format);
  return out;
}

}  // namespace

std::string config_payload_associated_data(std::string_view config_id, RecordOrigin origin,
                                           std::string_view payload_format) {
  return join_associated_data(config_id, record_origin_name(origin), payload_format);
}

// The fixed words are part of what a token was sealed under: after a change to either, tokens
// sealed before no longer open.
std::string token_associated_data(std::string_view name) { return join_associated_data(name, "TOKEN", "token-v1"); }

std::string server_list_associated_data(std::string_view list_id) {
  return join_associated_data(list_id, "SERVER_LIST", "list-url-v1");
}

Result<std::string> seal_config_payload(const VaultKey& key, std::string_view config_id, bool user_imported,
                                        std::string_view payload_format, const nlohmann::json& payload) {
  // The origin goes into the associated text, so the caller must store the same origin in the
  // record or the payload will not open.
  const RecordOrigin origin = user_imported ? RecordOrigin::kUserImported : RecordOrigin::kZorvManaged;
  const std::string text = json::to_json_text(payload);
  const std::string associated = config_payload_associated_data(config_id, origin, payload_format);
  auto sealed = seal_envelope(key, as_bytes(text), as_bytes(associated));
  if (!sealed) return Error{sealed.error().code, {}};
  return encode_base64(*sealed);
}

Result<nlohmann::json> open_config_payload(const VaultKey& key, const ConfigRecord& record) {
  const std::optional<Bytes> envelope = decode_base64_strict(record.encrypted_payload);
  if (!envelope) return Error{StoreCode::kEnvelopeEncoding, {}};
  const std::string associated = config_payload_associated_data(record.config_id, record.origin, record.payload_format);
  auto plaintext = open_envelope(key, *envelope, as_bytes(associated));
  if (!plaintext) return Error{plaintext.error().code, {}};
  std::optional<nlohmann::json> payload = parse_payload_json(as_text(*plaintext));
  if (!payload) return Error{StoreCode::kPayloadJson, {}};
  // The optional is local, so moving out of it spares a copy of the whole JSON tree.
  return std::move(*payload);
}

std::optional<nlohmann::json> parse_payload_json(std::string_view text) {
  return json::parse_json_text(text, kMaxPayloadDepth);
}

}  // namespace zorv::store
