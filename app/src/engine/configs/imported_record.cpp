/*
 * Works out what a saved import looks like, without reading or writing the store. The sign-in is
 * written into the payload's JSON, so it has to be added before the caller fingerprints and seals
 * that payload. The record is assembled last, from the finished fingerprint, name and sealed
 * payload, which it takes over unchecked.
 */
#include "engine/configs/imported_record.hpp"

#include <utility>

#include "store/sealed_payload.hpp"
#include "text.hpp"

namespace zorv::engine {
namespace {

constexpr std::string_view kEndpointKey = "endpoint";

// Tests code points, not bytes: the range from 0x7F to 0x9F is DEL and the C1 controls, while the
// same byte values inside a longer UTF-8 character are no controls.
bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// Copies the original bytes of each scalar that is kept. The bytes C2 85 decode to the single
// control 0x85, so both are dropped together. The loop ends only because each decoded scalar
// advances the position.
std::string without_controls(std::string_view name) {
  std::string kept;
  kept.reserve(name.size());
  for (std::size_t pos = 0; pos < name.size();) {
    const text::ScalarAt at = text::decode_scalar_at(name, pos);
    if (!is_control(at.value)) kept.append(name.substr(pos, at.size));
    pos += at.size;
  }
  return kept;
}

// Uses find because operator[] on a mutable JSON object would insert a missing key. The pointer
// leads into the payload itself, so writing through it changes the preview.
nlohmann::json* endpoint_object(nlohmann::json& payload) {
  if (!payload.is_object()) return nullptr;
  const auto config = payload.find("config");
  if (config == payload.end() || !config->is_object()) return nullptr;
  const auto endpoint = config->find(kEndpointKey);
  if (endpoint == config->end() || !endpoint->is_object()) return nullptr;
  return &*endpoint;
}

}  // namespace

bool add_sign_in(importer::ImportPreview& preview, std::optional<std::string_view> username,
                 std::optional<std::string_view> password) {
  // A missing user name is treated like an empty one. Everything is checked before the first
  // write, which is what keeps the payload unchanged on false.
  const std::string_view user = text::trim(username.value_or(""));
  if (user.empty() || !password || password->empty()) return false;
  if (preview.transport != PayloadTransport::kOpenvpn) return false;
  nlohmann::json* endpoint = endpoint_object(preview.payload);
  if (endpoint == nullptr) return false;
  (*endpoint)["username"] = std::string(user);
  (*endpoint)["password"] = std::string(*password);
  return true;
}

std::string imported_display_name(std::string_view name, PayloadTransport transport, std::string_view endpoint_label) {
  // Controls go before the trim, or one at the edge would shield the spaces behind it: "\x01 Home"
  // would keep its space. The string has a name because the trimmed view points into it.
  const std::string cleaned = without_controls(name);
  // Cut once, after the trim: a name cut in the middle of spaces keeps them.
  const std::string_view kept = text::cut_scalars(text::trim(cleaned), kMaxImportedNameScalars);
  if (!kept.empty()) return std::string(kept);
  std::string fallback(importer::base_display_name(transport));
  fallback += ' ';
  fallback += endpoint_label;
  return fallback;
}

ConfigRecord make_imported_record(const importer::ImportPreview& preview, ImportedRecordParts parts) {
  ConfigRecord record;
  // Must equal the configId the payload was sealed under, and must be read before the fingerprint
  // is moved out below.
  record.config_id = std::string(kImportedIdPrefix) + parts.fingerprint;
  record.origin = RecordOrigin::kUserImported;
  record.management_policy = ManagementPolicy::kLocalManaged;
  record.protocol = protocol_of(preview.transport);
  record.transport = std::string(transport_name(preview.transport));
  record.display_name = std::move(parts.display_name);
  record.encrypted_payload = std::move(parts.encrypted_payload);
  record.payload_format = std::string(store::kUserPayloadFormat);
  record.fingerprint = std::move(parts.fingerprint);
  record.selection_policy = RecordSelectionPolicy::kManualOnly;
  record.status = RecordStatus::kActive;
  record.server_priority = 0;
  record.received_at = parts.now_ms;
  record.import_source = parts.source;
  record.endpoint_label = preview.endpoint_label;
  record.created_at = parts.now_ms;
  record.updated_at = parts.now_ms;
  return record;
}

}  // namespace zorv::engine
