/*
 * Opens a stored list address in three steps, base64, envelope and UTF-8 check, and gives none as
 * soon as one of them fails.
 */
#include "server_lists/list_address.hpp"

#include "store/base64.hpp"
#include "store/envelope.hpp"
#include "store/sealed_payload.hpp"
#include "text.hpp"

namespace zorv::server_lists {

std::optional<std::string> open_list_url(const store::VaultKey& key, std::string_view list_id,
                                         std::string_view sealed_url) {
  const std::optional<store::Bytes> envelope = store::decode_base64_strict(sealed_url);
  if (!envelope) return std::nullopt;
  // The id is part of what the envelope is checked against, so an address sealed for one list does
  // not open under another's id.
  const std::string associated = store::server_list_associated_data(list_id);
  auto opened = store::open_envelope(key, *envelope, store::as_bytes(associated));
  if (!opened) return std::nullopt;
  std::string url(store::as_text(*opened));
  if (!text::is_valid_utf8(url)) return std::nullopt;
  return url;
}

}  // namespace zorv::server_lists
