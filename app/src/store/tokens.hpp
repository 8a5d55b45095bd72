// The service's tokens ("account", "vpn"), sealed in the store's token map under their names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/store_data.hpp"
#include "store/store_file.hpp"
#include "store/vault_key.hpp"

namespace zorv::store {

// The token text, or nothing: a missing name, an undecodable or unopenable envelope and a
// plaintext that is not UTF-8 all read as "no token". A damaged entry stays in the map.
std::optional<std::string> open_token(const StoreData& data, const VaultKey& key, std::string_view name);

// Seals and stores the token under its name; no text, the empty text or a failed seal removes the
// name instead. Saves the store in every case; a failed save is not reported (the change stays in
// memory and goes out with the next save). Called with the store lock held.
void save_token(StoreState& state, const VaultKey& key, std::string_view name, std::optional<std::string_view> token);

}  // namespace zorv::store
