/*
 * Serves a line protocol on standard input and output, with requests and window events both
 * arriving as callbacks of the GLib main loop. attach connects the signals and the input watch,
 * on_input hands each line to handle_line, and every answer leaves through report. Requests about
 * the window are answered at once, while eval and resource pass a heap-allocated job with the
 * request id to a WebKit call, whose callback reports and frees it. A "choose" request only stores
 * a nick, which the next context menu consumes. The callbacks hold a raw pointer to the Driver, so
 * it must outlive them.
 */
#include "window_test_driver.hpp"

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace zorv::window_test {
namespace {

long long epoch_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void report(const std::string& line) {
  // One mutex shared by all callers keeps a line and its newline together when threads report at
  // once.
  static std::mutex output_mutex;
  std::scoped_lock lock{output_mutex};
  std::fputs((line + "\n").c_str(), stdout);
  // Standard output to a pipe is normally block-buffered, so without the flush a reader could wait
  // for a line already written.
  std::fflush(stdout);
}

struct EvalJob {
  std::string id;
};

void on_eval_done(GObject* view, GAsyncResult* result, gpointer data) {
  auto* job = static_cast<EvalJob*>(data);
  GError* error = nullptr;
  // A null value means the call failed, for example because the script threw; otherwise the value
  // is owned here and must be unreferenced.
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value == nullptr) {
    std::string message = error ? error->message : "unknown error";
    // A newline inside the message would split one answer into two lines: "a\nb" is reported as "a
    // b".
    for (char& c : message) {
      if (c == '\n') c = ' ';
    }
    report("result " + job->id + " error " + message);
    g_clear_error(&error);
  } else {
    // Indent 0 keeps the JSON on one line. A result with no JSON form, such as undefined, gives a
    // null pointer and is reported as null.
    char* json = jsc_value_to_json(value, 0);
    report("result " + job->id + " ok " + (json ? json : "null"));
    g_free(json);
    g_object_unref(value);
  }
  delete job;
}

struct ResourceJob {
  std::string id;
};

void on_resource_data(GObject* resource, GAsyncResult* result, gpointer data) {
  auto* job = static_cast<ResourceJob*>(data);
  gsize length = 0;
  // The error is not requested, so a failed read is reported as the empty JSON string "".
  guchar* bytes = webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(resource), result, &length, nullptr);
  const std::string text = bytes != nullptr ? std::string{reinterpret_cast<char*>(bytes), length} : std::string{};
  g_free(bytes);
  report("resource " + job->id + " " + nlohmann::json(text).dump());
  delete job;
}

struct MenuChoice {
  WebKitWebView* view;
  int index;  // among the items that are no separators
  std::string nick;
};

// Chooses the item as a click on it would: the menu closes, then the item acts.
gboolean choose_menu_item(gpointer data) {
  // Takes ownership, so each return below frees the choice.
  const std::unique_ptr<MenuChoice> choice{static_cast<MenuChoice*>(data)};
  // The newest menu comes first; WebKit makes one for each context menu.
  GList* menus = gtk_menu_get_for_attach_widget(GTK_WIDGET(choice->view));
  GtkWidget* chosen = nullptr;
  // The children list is a new one to free here, whereas the menus list belongs to GTK. With no
  // menu attached, items stays null and the loop finds nothing.
  GList* items = menus != nullptr ? gtk_container_get_children(GTK_CONTAINER(menus->data)) : nullptr;
  int index = 0;
  for (GList* it = items; it != nullptr && chosen == nullptr; it = it->next) {
    if (GTK_IS_SEPARATOR_MENU_ITEM(it->data)) continue;
    // Must count as on_context_menu does, skipping separators: for back, separator, reload, index
    // 1 is reload.
    if (index++ == choice->index) chosen = GTK_WIDGET(it->data);
  }
  g_list_free(items);
  if (chosen == nullptr) {
    report("chose none");
    return G_SOURCE_REMOVE;
  }
  gtk_menu_shell_activate_item(GTK_MENU_SHELL(menus->data), chosen, TRUE);
  report("chose " + choice->nick);
  return G_SOURCE_REMOVE;
}

}  // namespace

gboolean Driver::on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                                 gpointer self) {
  auto* driver = static_cast<Driver*>(self);
  auto* actions = static_cast<GEnumClass*>(g_type_class_ref(WEBKIT_TYPE_CONTEXT_MENU_ACTION));
  std::string nicks;
  int index = 0;
  int chosen = -1;
  for (GList* it = webkit_context_menu_get_items(menu); it != nullptr; it = it->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(it->data);
    if (webkit_context_menu_item_is_separator(item)) continue;
    const GEnumValue* value = g_enum_get_value(actions, webkit_context_menu_item_get_stock_action(item));
    const std::string nick = value != nullptr ? value->value_nick : "?";
    // The loop runs on to list every item, so if a nick occurs twice the last one is chosen.
    if (nick == driver->menu_choice_) chosen = index;
    ++index;
    nicks += (nicks.empty() ? "" : ",") + nick;
  }
  g_type_class_unref(actions);
  report("context-menu " + nicks);
  // Clears the stored nick even when it is not on offer, so one request affects one menu only.
  const std::string choice = std::exchange(driver->menu_choice_, {});
  if (choice.empty()) return TRUE;  // never shown: a popped-up menu would hold the pointer
  if (chosen < 0) {
    report("chose none");
    return TRUE;
  }
  // WebKit builds and shows the menu once this handler returns.
  g_idle_add(choose_menu_item, new MenuChoice{view, chosen, choice});
  return FALSE;
}

// The name is copied because the answer may come after the caller's view has expired. The line is
// reported before the reply runs, so it precedes whatever the reply sets off.
bool Driver::dispatch(std::string_view name, std::string_view args_json, startup::CommandReply reply) {
  return inner_.dispatch(name, args_json,
                         [name = std::string{name}, reply = std::move(reply)](startup::CommandAnswer answer) {
                           report("answered " + name + (answer.ok ? " ok " : " err ") + std::to_string(epoch_ms()));
                           reply(std::move(answer));
                         });
}

void Driver::attach(GtkWindow* window, WebKitWebView* view) {
  window_ = window;
  view_ = view;
  g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
                     report("mapped " + std::to_string(epoch_ms()));
                     // FALSE lets other handlers see the event too.
                     return FALSE;
                   }),
                   nullptr);
  g_signal_connect(view, "resource-load-started",
                   G_CALLBACK(+[](WebKitWebView*, WebKitWebResource* resource, WebKitURIRequest*, gpointer self) {
                     auto& resources = static_cast<Driver*>(self)->resources_;
                     const char* uri = webkit_web_resource_get_uri(resource);
                     // The first load of a URI is kept and later ones are ignored. The added
                     // reference keeps its data readable after the load.
                     if (uri != nullptr && !resources.contains(uri)) {
                       resources[uri] = WEBKIT_WEB_RESOURCE(g_object_ref(resource));
                     }
                   }),
                   this);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), this);
  // Every download's end (done, failed or cancelled), whatever started it.
  g_signal_connect(webkit_web_view_get_context(view), "download-started",
                   G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer) {
                     g_signal_connect(download, "finished",
                                      G_CALLBACK(+[](WebKitDownload*, gpointer) { report("download-finished"); }),
                                      nullptr);
                   }),
                   nullptr);
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), on_input, this);
  // The watch holds its own reference, so the channel lives as long as the watch.
  g_io_channel_unref(input);
}

gboolean Driver::on_input(GIOChannel* channel, GIOCondition, gpointer self) {
  gchar* line = nullptr;
  gsize length = 0;
  const GIOStatus status = g_io_channel_read_line(channel, &line, &length, nullptr, nullptr);
  if (status == G_IO_STATUS_NORMAL && line != nullptr) {
    std::string text{line, length};
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    static_cast<Driver*>(self)->handle_line(text);
  }
  g_free(line);
  // Returning false at end of input or on an error removes the watch; a read that must be retried
  // keeps it.
  return status != G_IO_STATUS_EOF && status != G_IO_STATUS_ERROR;
}

// An unknown verb gets no answer.
void Driver::handle_line(const std::string& line) {
  std::istringstream in{line};
  std::string verb, id;
  in >> verb >> id;
  if (verb == "eval") {
    std::string body;
    // Takes the rest of the line, spaces included: "eval 7 return 1 + 1" gives id 7 and body "
    // return 1 + 1".
    std::getline(in, body);
    webkit_web_view_call_async_javascript_function(view_, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                                   on_eval_done, new EvalJob{id});
  } else if (verb == "size") {
    int width = 0, height = 0;
    gtk_window_get_size(window_, &width, &height);
    report("size " + id + " " + std::to_string(width) + " " + std::to_string(height));
  } else if (verb == "resize") {
    int width = 0, height = 0;
    in >> width >> height;
    gtk_window_resize(window_, width, height);
    report("done " + id);
  } else if (verb == "hide") {
    gtk_widget_hide(GTK_WIDGET(window_));
    report("done " + id);
  } else if (verb == "visible") {
    report("visible " + id + (gtk_widget_get_visible(GTK_WIDGET(window_)) ? " 1" : " 0"));
  } else if (verb == "title") {
    report("title " + id + " " + gtk_window_get_title(window_));
  } else if (verb == "resource") {
    std::string uri;
    in >> uri;
    const auto it = resources_.find(uri);
    WebKitWebResource* found = it != resources_.end() ? it->second : nullptr;
    if (found == nullptr) {
      report("resource " + id + " null");
    } else {
      webkit_web_resource_get_data(found, nullptr, on_resource_data, new ResourceJob{id});
    }
  } else if (verb == "download") {
    std::string uri;
    in >> uri;
    // The returned download is a reference owned here. "done" means only that it was started;
    // "download-finished" reports its end.
    g_object_unref(webkit_web_view_download_uri(view_, uri.c_str()));
    report("done " + id);
  } else if (verb == "choose") {
    in >> menu_choice_;
    // Answers once the nick is stored, so a test can wait for this before opening the menu.
    report("done " + id);
  } else if (verb == "close") {
    // Answered first, so the line is out before closing takes effect.
    report("done " + id);
    gtk_window_close(window_);
  }
}

}  // namespace zorv::window_test
