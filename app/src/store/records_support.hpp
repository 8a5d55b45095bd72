// The support conversation: the stored inbox, and the messages read from the service's replies.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "result.hpp"
#include "store/store_codec.hpp"

namespace zorv::store {

// The service's texts are kept unchanged; its times are never parsed.
struct SupportMessage {
  std::int64_t id = 0;
  std::string direction;  // "SUPPORT" marks the support team's messages
  std::string kind;
  std::string text;
  std::optional<std::int64_t> report_id;
  std::string created_at;
  std::optional<std::string> read_at;

  friend bool operator==(const SupportMessage&, const SupportMessage&) = default;
};

struct SupportInbox {
  std::vector<SupportMessage> messages;
  std::int64_t read_up_to_id = 0;
  std::optional<std::int64_t> refreshed_at;  // Unix ms, the client's own clock
  bool load_failed = false;

  friend bool operator==(const SupportInbox&, const SupportInbox&) = default;
};

ZORV_STORE_DECLARE_CODEC(SupportMessage);
ZORV_STORE_DECLARE_CODEC(SupportInbox);

// One message of a reply (a repeated key has kept its last value in the parsed reply).
Result<SupportMessage> parse_support_message(const nlohmann::json& value);

// The key "messages" and the list; for the store and for the page's conversation.
void serialize_support_messages(zorv::json::OrderedJsonWriter& writer, const std::vector<SupportMessage>& messages);

}  // namespace zorv::store
