// A list's address as the store keeps it, opened: sealed under the vault key, bound to the list's
// id (store::seal_server_list_link seals it).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/vault_key.hpp"

namespace zorv::server_lists {

// The address, or none when the text is not canonical base64, does not open for this list, or
// is not UTF-8.
std::optional<std::string> open_list_url(const store::VaultKey& key, std::string_view list_id,
                                         std::string_view sealed_url);

}  // namespace zorv::server_lists
