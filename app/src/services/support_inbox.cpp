/*
 * Keeps the stored support conversation sorted, free of duplicate ids and marked with how far it
 * was read. merge_support_inbox rebuilds the list and raises read_up_to_id, and
 * count_unread_support relies on that mark.
 */
#include "services/support_inbox.hpp"

#include <algorithm>
#include <map>
#include <string_view>

namespace zorv::services {

bool is_from_support(const store::SupportMessage& message) { return message.direction == "SUPPORT"; }

void merge_support_inbox(store::SupportInbox& inbox, const std::vector<store::SupportMessage>& messages, bool replace) {
  std::map<std::int64_t, store::SupportMessage> by_id;
  if (!replace) {
    // Stored messages go in first so that the incoming ones below overwrite them. They are moved
    // out, so with replace off `messages` must not be inbox.messages itself.
    for (store::SupportMessage& stored : inbox.messages) by_id.insert_or_assign(stored.id, std::move(stored));
  }
  for (const store::SupportMessage& message : messages) by_id.insert_or_assign(message.id, message);

  inbox.messages.clear();
  inbox.messages.reserve(by_id.size());
  for (auto& [id, message] : by_id) inbox.messages.push_back(std::move(message));
  // std::string compares as unsigned bytes (char_traits<char>::compare is memcmp), a prefix first;
  // the map already gave ascending ids, so a stable sort keeps them as the second key.
  std::stable_sort(
      inbox.messages.begin(), inbox.messages.end(),
      [](const store::SupportMessage& a, const store::SupportMessage& b) { return a.created_at < b.created_at; });

  // The old mark takes part in the final maximum: a mark of 3 and a read reply 5 give 5, and a
  // later empty list leaves 5.
  std::int64_t highest_read = 0;
  for (const store::SupportMessage& message : inbox.messages) {
    if (is_from_support(message) && message.read_at) highest_read = std::max(highest_read, message.id);
  }
  inbox.read_up_to_id = std::max(inbox.read_up_to_id, highest_read);
}

std::vector<store::SupportMessage> parse_support_messages(const nlohmann::json& array) {
  std::vector<store::SupportMessage> messages;
  // Without this check the loop would visit the values of a JSON object as elements.
  if (!array.is_array()) return messages;
  for (const nlohmann::json& element : array) {
    if (auto message = store::parse_support_message(element)) messages.push_back(std::move(*message));
  }
  return messages;
}

std::size_t count_unread_support(const store::SupportInbox& inbox) {
  // The mark also covers messages without read_at: at 5, a reply 4 is not counted and a reply 7
  // is.
  return static_cast<std::size_t>(std::count_if(
      inbox.messages.begin(), inbox.messages.end(),
      [&](const store::SupportMessage& m) { return is_from_support(m) && !m.read_at && m.id > inbox.read_up_to_id; }));
}

}  // namespace zorv::services
