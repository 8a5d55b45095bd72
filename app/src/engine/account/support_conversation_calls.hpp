// The page's side of the support conversation: reading it (after an on-demand refresh when asked),
// sending a message, and marking the team's replies as read, here and at the service.
#pragma once

#include <string>
#include <string_view>

#include <asio/awaitable.hpp>

#include "api/service_failure.hpp"
#include "result.hpp"
#include "services/support_conversation.hpp"

namespace zorv::engine {

class Engine;

// The stored conversation; changes nothing.
services::SupportConversation build_support_conversation(Engine& engine);

// After refresh_support_messages (on demand) when `refresh`; a failed refresh shows only as
// loadFailed.
asio::awaitable<services::SupportConversation> load_support_conversation(Engine& engine, bool refresh);

// INVALID_MESSAGE before anything is sent; then the support request's failure, or SUPPORT_FAILED
// when the reply carries no readable message. The service's copy joins the stored conversation.
asio::awaitable<Result<services::SupportConversation, api::ServiceFailure>> send_support_message(Engine& engine,
                                                                                                 std::string kind,
                                                                                                 std::string text);

// Raises the read marker to the newest reply of the team and tells the service, only when the
// marker rises; the service's answer is ignored.
asio::awaitable<services::SupportConversation> mark_support_read(Engine& engine);

// Whether a message of the support team contains `url`.
bool is_in_support_reply(Engine& engine, std::string_view url);

}  // namespace zorv::engine
