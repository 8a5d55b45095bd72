#include "shell/clipboard_reader.hpp"

#include <gtk/gtk.h>

#include <string>

#include "shell/bridge_script.hpp"
#include "shell/gobject_ptr.hpp"
#include "shell/page_document.hpp"
#include "shell/script_message_handler.hpp"

namespace zorv::shell {
namespace {

// A read in flight: GTK answers later from the main loop, after any number of page messages.
struct PendingRead {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  MainLoopQueue main_loop;
};

void answer_text(GtkClipboard*, const gchar* text, gpointer data) {
  auto* read = static_cast<PendingRead*>(data);
  // No text (an empty clipboard, or an owner offering none of the text types) reads as empty: the
  // page's check then names it. The copy is made now: GTK frees `text` on return.
  read->main_loop.post([reply = read->reply, context = read->context, copied = std::string{text ? text : ""}] {
    {
      const GObjectPtr<JSCValue> value{jsc_value_new_string(context, copied.c_str())};
      webkit_script_message_reply_return_value(reply, value.get());
    }
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  });
  // Once the window is gone the reply is left as it is: its WebKit objects went with the view.
  delete read;
}

}  // namespace

void ClipboardReader::attach(WebKitUserContentManager* manager, WebKitWebView* view) {
  view_ = view;
  add_script_message_handler<ClipboardReader, &ClipboardReader::read>(manager, kClipboardHandlerName, *this);
}

void ClipboardReader::read(JSCValue* message, WebKitScriptMessageReply* reply) {
  // The clipboard may hold anything the user copied: only the embedded page may read it.
  const char* shown = webkit_web_view_get_uri(view_);
  if (shown == nullptr || !shows_page(shown)) {
    webkit_script_message_reply_return_error_message(reply, "Clipboard closed to this document");
    return;
  }
  // GTK asks the owner for UTF8_STRING first and falls back to the older text types, converting
  // to UTF-8; a large text arrives in increments, all before the callback.
  auto* read = new PendingRead{webkit_script_message_reply_ref(reply),
                               JSC_CONTEXT(g_object_ref(jsc_value_get_context(message))), main_loop_};
  gtk_clipboard_request_text(gtk_widget_get_clipboard(GTK_WIDGET(view_), GDK_SELECTION_CLIPBOARD), answer_text, read);
}

}  // namespace zorv::shell
