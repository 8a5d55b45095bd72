// The pure half of the catalogue sync: the checks a catalogue reply must pass and its merge into
// a copy of the stored records. The caller holds the store lock and writes the copy back only
// when everything succeeded, so a refused reply leaves the store untouched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "select/records.hpp"
#include "store/vault_key.hpp"

namespace zorv::engine {

inline constexpr std::string_view kInvalidSnapshotPrefix = "INVALID_SNAPSHOT:";
inline constexpr std::string_view kNotInCatalogReason = "NOT_IN_CATALOG";

// The first failed check of a catalogue reply as its code ("INVALID_SNAPSHOT:schemaVersion",
// ":syncMode", ":incomplete" for a reply that is not complete or pages on, ":items"); none when
// it may be merged.
std::optional<std::string> check_catalog_reply(const nlohmann::json& body);

// The items merged into `records`, in item order: a new configId is appended; a user's own record
// with the same id, a stored record of a higher revision (no revision counts as 0) and one
// received "in the future" stay; otherwise the item replaces the record and keeps its createdAt
// and lastUsedAt. Fails with "INVALID_SNAPSHOT:<field>" for an item the builder refuses, or
// "STORE_FAILED" when a payload cannot be sealed; `records` is then partly merged and must be
// dropped.
std::optional<std::string> merge_catalog_records(std::vector<ConfigRecord>& records, const nlohmann::json& items,
                                                 const store::VaultKey& key, std::int64_t now_ms);

// An authoritative catalogue revokes every active, service-managed, list-less record it no longer
// names (received "in the future" excepted): REVOKED with "NOT_IN_CATALOG". Nothing is removed.
void revoke_missing_records(std::vector<ConfigRecord>& records, const nlohmann::json& items, std::int64_t now_ms);

}  // namespace zorv::engine
