// The stored copy of the support conversation: merging the service's messages into it in the one
// fixed order, and what the page counts as unread.
#pragma once

#include <cstddef>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/records_support.hpp"

namespace zorv::services {

// A message of the support team: direction exactly "SUPPORT"; any other is the user's.
bool is_from_support(const store::SupportMessage& message);

// Replace on: the inbox's messages become exactly `messages`. Replace off: `messages` are added,
// a message with a known id replacing the stored one. Within `messages` a later duplicate id wins.
// The result is sorted by createdAt (compared as bytes), then id; readUpToId rises to the highest
// id of a read support message and never falls.
void merge_support_inbox(store::SupportInbox& inbox, const std::vector<store::SupportMessage>& messages, bool replace);

// The elements of a JSON array that read as messages, in array order; the others are passed over.
std::vector<store::SupportMessage> parse_support_messages(const nlohmann::json& array);

// Support messages without readAt whose id is above readUpToId.
std::size_t count_unread_support(const store::SupportInbox& inbox);

}  // namespace zorv::services
