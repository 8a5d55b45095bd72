/*
 * Builds the page's view of the stored support inbox and writes it as JSON. conversation_of copies
 * the messages, so the view does not change with the inbox afterwards.
 */
#include "services/support_conversation.hpp"

#include <algorithm>

#include "json/ordered_json_writer.hpp"
#include "services/support_inbox.hpp"

namespace zorv::services {

SupportConversation conversation_of(const store::SupportInbox& inbox) {
  return {inbox.messages, count_unread_support(inbox), inbox.load_failed};
}

std::string write_support_conversation(const SupportConversation& conversation) {
  zorv::json::OrderedJsonWriter writer;
  writer.begin_object();
  // This call writes its own "messages" key; the values below need key() first.
  store::serialize_support_messages(writer, conversation.messages);
  writer.key("unread");
  writer.unsigned_integer(conversation.unread);
  writer.key("loadFailed");
  writer.boolean(conversation.load_failed);
  writer.end_object();
  return writer.take();
}

std::int64_t highest_support_reply_id(const store::SupportInbox& inbox) {
  // Starting from 0 keeps an id below 1 from being the answer.
  std::int64_t highest = 0;
  for (const store::SupportMessage& message : inbox.messages) {
    if (is_from_support(message)) highest = std::max(highest, message.id);
  }
  return highest;
}

}  // namespace zorv::services
