// A list's address as the store keeps it: sealed under the vault key, bound to the list's id.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "result.hpp"
#include "store/vault_key.hpp"

namespace zorv::server_lists {

// Standard padded base64 of the envelope; fails with the envelope's code.
Result<std::string> seal_list_url(const store::VaultKey& key, std::string_view list_id, std::string_view url);

// The address, or none when the text is not canonical base64, does not open for this list, or
// is not UTF-8.
std::optional<std::string> open_list_url(const store::VaultKey& key, std::string_view list_id,
                                         std::string_view sealed_url);

}  // namespace zorv::server_lists
