#include "shell/command_bus.hpp"

#include <memory>
#include <string>

#include "shell/bridge_script.hpp"
#include "shell/gobject_ptr.hpp"
#include "shell/main_loop.hpp"
#include "shell/page_document.hpp"
#include "shell/script_message_handler.hpp"
#include "startup/bus_replies.hpp"

namespace zorv::shell {
namespace {

// One pending answer. WebKit objects may be touched on the main thread only, so the channel is
// both answered and released there, whichever thread the dispatcher replies from.
struct ReplyChannel {
  WebKitScriptMessageReply* reply;
  GObjectPtr<JSCContext> context;
  bool answered = false;

  ReplyChannel(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(webkit_script_message_reply_ref(r)), context(GObjectPtr<JSCContext>::adopt_copy(c)) {}
  ~ReplyChannel() {
    if (!answered) answer(startup::shell_text_rejection("Command gave no answer"));
    webkit_script_message_reply_unref(reply);
  }
  void answer(const startup::CommandAnswer& value) {
    if (answered) return;
    answered = true;
    const GObjectPtr<JSCValue> envelope{jsc_value_new_string(context.get(), startup::reply_envelope(value).c_str())};
    webkit_script_message_reply_return_value(reply, envelope.get());
  }
};

using SharedChannel = std::shared_ptr<ReplyChannel>;

// The last owner may be a worker thread of the dispatcher: the channel goes on the main thread.
// Once the window is gone it is left as it is (its WebKit objects went with the view).
SharedChannel make_channel(WebKitScriptMessageReply* reply, JSCContext* context, MainLoopQueue main_loop) {
  return SharedChannel{new ReplyChannel{reply, context},
                       [main_loop](ReplyChannel* channel) { main_loop.post([channel] { delete channel; }); }};
}

std::optional<std::string> string_at(JSCValue* array, guint index) {
  const GObjectPtr<JSCValue> item{jsc_value_object_get_property_at_index(array, index)};
  std::optional<std::string> text;
  if (jsc_value_is_string(item.get())) {
    char* chars = jsc_value_to_string(item.get());
    text = chars;
    g_free(chars);
  }
  return text;
}

}  // namespace

void CommandBus::attach(WebKitUserContentManager* manager, WebKitWebView* view) {
  view_ = view;
  add_script_message_handler<CommandBus, &CommandBus::handle>(manager, kBusHandlerName, *this);
}

void CommandBus::handle(JSCValue* message, WebKitScriptMessageReply* reply) {
  const SharedChannel channel = make_channel(reply, jsc_value_get_context(message), main_loop_);
  // Whatever document the view may show, only the embedded page reaches the commands.
  const char* shown = webkit_web_view_get_uri(view_);
  if (shown == nullptr || !shows_page(shown)) {
    channel->answer(startup::shell_text_rejection("Command bus closed to this document"));
    return;
  }
  const std::optional<std::string> name = jsc_value_is_array(message) ? string_at(message, 0) : std::nullopt;
  const std::optional<std::string> args = jsc_value_is_array(message) ? string_at(message, 1) : std::nullopt;
  if (!name || !args) {
    channel->answer(startup::shell_text_rejection("malformed command message"));
    return;
  }
  if (std::optional<startup::CommandAnswer> shell_answer = startup::shell_command_answer(*name)) {
    channel->answer(*shell_answer);
    return;
  }
  const bool handled =
      dispatcher_.dispatch(*name, *args, [channel, main_loop = main_loop_](startup::CommandAnswer answer) {
        main_loop.post([channel, answer = std::move(answer)] { channel->answer(answer); });
      });
  if (!handled) channel->answer(startup::command_not_found(*name));
}

}  // namespace zorv::shell
