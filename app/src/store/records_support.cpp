/*
 * Defines the JSON forms of support messages and of the inbox that holds them. One message form
 * serves both stored text and replies already parsed by nlohmann::json, so changing a required
 * field affects both.
 */
#include "store/records_support.hpp"

#include "store/store_record.hpp"

namespace zorv::store {
namespace {

using enum FieldKind;

// createdAt is the sixth value and required, so a positional message has 6 or 7 values.
constexpr std::array kSupportMessageFields = {
    field<&SupportMessage::id>("id", kRequired),
    field<&SupportMessage::direction>("direction", kRequired),
    field<&SupportMessage::kind>("kind", kRequired),
    field<&SupportMessage::text>("text", kRequired),
    field<&SupportMessage::report_id>("reportId", kDefaulted),
    field<&SupportMessage::created_at>("createdAt", kRequired),
    field<&SupportMessage::read_at>("readAt", kDefaulted),
};
constexpr RecordForm<SupportMessage> kSupportMessageForm{"SupportMessage", kSupportMessageFields};

// A missing messages key gives an empty list, but a message inside the list must still be
// complete, or the inbox fails to read.
constexpr std::array kSupportInboxFields = {
    field<&SupportInbox::messages>("messages", kDefaulted),
    field<&SupportInbox::read_up_to_id>("readUpToId", kDefaulted),
    field<&SupportInbox::refreshed_at>("refreshedAt", kDefaulted),
    field<&SupportInbox::load_failed>("loadFailed", kDefaulted),
};
constexpr RecordForm<SupportInbox> kSupportInboxForm{"SupportInbox", kSupportInboxFields};

}  // namespace

ZORV_STORE_RECORD_CODEC(SupportMessage, kSupportMessageForm)
ZORV_STORE_RECORD_CODEC(SupportInbox, kSupportInboxForm)

Result<SupportMessage> parse_support_message(const nlohmann::json& value) {
  // Errors are returned in the Result, so a bad message does not need a try block.
  return read_json_value_as<SupportMessage>(value);
}

// Writes a key and its value without braces. The caller must have an object open and must close
// it, which also lets it add other keys around the list.
void serialize_support_messages(zorv::json::OrderedJsonWriter& writer, const std::vector<SupportMessage>& messages) {
  writer.key("messages");
  Codec<std::vector<SupportMessage>>::write(writer, messages);
}

}  // namespace zorv::store
