// The support conversation as the page receives it: the stored messages, how many replies are
// unread, and whether the last refresh failed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/records_support.hpp"

namespace zorv::services {

struct SupportConversation {
  std::vector<store::SupportMessage> messages;
  std::uint64_t unread = 0;
  bool load_failed = false;

  friend bool operator==(const SupportConversation&, const SupportConversation&) = default;
};

SupportConversation conversation_of(const store::SupportInbox& inbox);

// {"messages": [...], "unread": n, "loadFailed": b}, each message in the store's form.
std::string write_support_conversation(const SupportConversation& conversation);

// The greatest id of the support team's messages with an id of 1 or more; 0 when there is none.
std::int64_t highest_support_reply_id(const store::SupportInbox& inbox);

}  // namespace zorv::services
