/*
 * Works on the support conversation kept in the engine's store and brings it in line with the
 * service. Requests go through send_support_request or refresh_support_messages, and the
 * conversation handed back is built from the store afterwards, so the caller sees what was merged
 * or marked. The store is touched only inside with_store callbacks, and none of them stays open
 * across a co_await.
 */
#include "engine/account/support_conversation_calls.hpp"

#include <optional>
#include <utility>

#include "api/os_release.hpp"
#include "engine/account/support_requests.hpp"
#include "engine/engine.hpp"
#include "services/reply_members.hpp"
#include "services/support_inbox.hpp"
#include "services/support_message_body.hpp"

namespace zorv::engine {
namespace {

constexpr std::string_view kSupportMessagesPath = "/support/messages";
constexpr std::string_view kSupportReadPath = "/support/messages/read";

nlohmann::json diagnostics_now(Engine& engine) {
  // The view is copied out so that status, protocol and error code belong to one snapshot, and the
  // os-release file is read after the callback has ended.
  const ConnectionView view = engine.with_view([](const ConnectionView& v) { return v; });
  const services::SupportConnection connection{to_text(view.status), view.protocol, view.error_code};
  return services::support_diagnostics(connection, api::read_os_release(engine.paths().os_release));
}

}  // namespace

services::SupportConversation build_support_conversation(Engine& engine) {
  return engine.with_store(
      [](const store::StoreState& state) { return services::conversation_of(state.data.support); });
}

asio::awaitable<services::SupportConversation> load_support_conversation(Engine& engine, bool refresh) {
  if (refresh) co_await refresh_support_messages(engine, true);
  co_return build_support_conversation(engine);
}

asio::awaitable<Result<services::SupportConversation, api::ServiceFailure>> send_support_message(Engine& engine,
                                                                                                 std::string kind,
                                                                                                 std::string text) {
  // The checked text is what gets sent, not the argument: "  It broke \n" goes out as "It broke".
  // An unknown kind is refused here as well.
  auto checked = services::checked_support_text(text, kind);
  if (!checked) co_return checked.error();
  nlohmann::json body = services::support_send_body(kind, *checked, diagnostics_now(engine));

  std::string path{kSupportMessagesPath};
  auto reply = co_await send_support_request(engine, api::HttpMethod::kPost, std::move(path), std::move(body));
  if (!reply) co_return reply.error();
  auto message = store::parse_support_message(services::member(*reply, "message"));
  if (!message) co_return api::ServiceFailure{api::ServiceCode::kSupportFailed};

  engine.with_store([&](store::StoreState& state) {
    // With false, stored messages that are absent from this one-item list stay. The refresh passes
    // true, because its list stands for the whole conversation.
    services::merge_support_inbox(state.data.support, {*message}, false);
    store::save_store_keeping_changes(state);
  });
  co_return build_support_conversation(engine);
}

asio::awaitable<services::SupportConversation> mark_support_read(Engine& engine) {
  const std::optional<std::int64_t> raised = engine.with_store([](store::StoreState& state) {
    store::SupportInbox& inbox = state.data.support;
    const std::int64_t marker = services::highest_support_reply_id(inbox);
    // The marker never goes down. With replies 7 and 9 and a marker of 7 it rises to 9; the next
    // call finds 9 <= 9, saves nothing and sends nothing.
    if (marker <= inbox.read_up_to_id) return std::optional<std::int64_t>{};
    inbox.read_up_to_id = marker;
    store::save_store_keeping_changes(state);
    return std::optional{marker};
  });
  if (raised) {
    // The marker stays raised whatever the service says: it is not sent again for these replies.
    nlohmann::json body = nlohmann::json::object();
    body["upToId"] = *raised;
    std::string path{kSupportReadPath};
    (void)co_await send_support_request(engine, api::HttpMethod::kPost, std::move(path), std::move(body));
  }
  co_return build_support_conversation(engine);
}

bool is_in_support_reply(Engine& engine, std::string_view url) {
  return engine.with_store([&](const store::StoreState& state) {
    for (const store::SupportMessage& message : state.data.support.messages) {
      // This is a plain substring search, so a link is also found when the reply puts a full stop
      // right after it. The user's own messages are passed over whatever they contain.
      if (services::is_from_support(message) && message.text.find(url) != std::string::npos) return true;
    }
    return false;
  });
}

}  // namespace zorv::engine
