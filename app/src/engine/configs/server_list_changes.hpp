// Adding a fetched server list to the store and removing a list: the store half of the
// server-list commands. Both take the store lock themselves and save before releasing it; the
// fetch happens before, the tunnel is the caller's business.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "result.hpp"
#include "store/parsed_server_list.hpp"

namespace zorv::engine {

class Engine;

inline constexpr std::size_t kMaxServerLists = 16;

// Stores a new list for the link (a stored one is left as it is: no new seal, no limit check),
// rebuilds its records from the fetch and selects the first of them. Answers that configId.
// Refusals in order: LIST_EMPTY (no usable entry; the store is untouched), TOO_MANY_LISTS (16
// stored and the link is new), STORE_FAILED (seal, record building or save; what was changed stays
// in memory for the next save).
Result<std::string> store_fetched_server_list(Engine& engine, std::string_view https_link,
                                              store::ParsedServerList fetched);

// True when the first record with this configId belongs to the list.
bool is_config_of_list(Engine& engine, std::string_view config_id, std::string_view list_id);

// Removes the list and its records; an imported selection that lost its record becomes automatic.
// NOT_FOUND when no list has the identifier, STORE_FAILED when the save failed.
Result<void> delete_server_list(Engine& engine, std::string_view list_id);

}  // namespace zorv::engine
