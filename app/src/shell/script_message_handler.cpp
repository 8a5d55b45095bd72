/*
 * Ties a named page message to a callback through the content manager's detailed signal.
 */
#include "shell/script_message_handler.hpp"

#include <string>

namespace zorv::shell {

void connect_script_message_handler(WebKitUserContentManager* manager, const char* name, GCallback callback,
                                    gpointer data) {
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, name, nullptr);
  // The signal detail limits the callback to this name: "bus" would give
  // "script-message-with-reply-received::bus".
  const std::string signal = std::string{"script-message-with-reply-received::"} + name;
  g_signal_connect(manager, signal.c_str(), callback, data);
}

}  // namespace zorv::shell
