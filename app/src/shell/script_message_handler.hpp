// Page messages that expect a reply: one named handler on the view's content manager, answered by a
// member function of the object that registered it.
#pragma once

#include <webkit2/webkit2.h>

namespace zorv::shell {

// Registers `name` as a script message handler with reply and connects its signal to `callback`,
// which gets `data` as its last argument.
void connect_script_message_handler(WebKitUserContentManager* manager, const char* name, GCallback callback,
                                    gpointer data);

// Every message the page posts to `name` goes to `(owner.*Handle)(message, reply)` on the main
// thread; the handler answers `reply` now or later. `owner` must outlive the view.
template <class Owner, void (Owner::*Handle)(JSCValue*, WebKitScriptMessageReply*)>
void add_script_message_handler(WebKitUserContentManager* manager, const char* name, Owner& owner) {
  connect_script_message_handler(manager, name,
                                 G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* message,
                                                WebKitScriptMessageReply* reply, gpointer data) -> gboolean {
                                   (static_cast<Owner*>(data)->*Handle)(message, reply);
                                   return TRUE;  // the reply is this handler's to answer
                                 }),
                                 &owner);
}

}  // namespace zorv::shell
