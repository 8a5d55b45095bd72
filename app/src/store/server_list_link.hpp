// A server list's identity and its sealed link: the identifier is derived from the link, so
// adding the same link again finds the same list, and the link itself is kept only sealed.
#pragma once

#include <string>
#include <string_view>

#include "result.hpp"
#include "store/vault_key.hpp"

namespace zorv::store {

inline constexpr std::string_view kServerListIdPrefix = "list:";

// "list:" and the first 16 lower-case hex digits of the SHA-256 of the link's bytes.
std::string server_list_id(std::string_view https_link);

// The link sealed under "<id>|SERVER_LIST|list-url-v1", as padded standard base64.
Result<std::string> seal_server_list_link(const VaultKey& key, std::string_view list_id, std::string_view https_link);

}  // namespace zorv::store
