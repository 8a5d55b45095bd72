// Compiled only into the window tests' and the bench's builds of zorv-vpn, never into the program
// itself: reports what the window and the command bus do on standard output, one line each, and
// carries out requests read from standard input (run a script in the page, read or change the
// window). Lines out:
//   mapped <epoch ms>                          the window appeared
//   answered <command> ok|err <epoch ms>       a program command answered
//   result <id> ok <json> | result <id> error <message>
//   size <id> <width> <height> | visible <id> 0|1 | title <id> <text> | done <id>
//   resource <id> <JSON string of its bytes>
//   context-menu <nick>,<nick>,...           a context menu is about to show these items
//                                            (WebKit's action nicks; the shell's own handler runs first);
//                                            it is not shown unless an item is to be chosen from it
//   chose <nick> | chose none                the item a "choose" asked for was chosen, or not offered
// Lines in: eval <id> <async function body> | size <id> | resize <id> <w> <h> | hide <id> |
//   visible <id> | title <id> | close <id> | resource <id> <uri of a loaded subresource> |
//   download <id> <uri> (the view starts a download, as a context menu item would) |
//   choose <id> <nick> (the next context menu shows, and its item <nick> is chosen as a click would)
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <string>

#include "startup/command_dispatcher.hpp"

namespace zorv::window_test {

class Driver : public startup::CommandDispatcher {
 public:
  explicit Driver(startup::CommandDispatcher& inner) : inner_(inner) {}

  bool dispatch(std::string_view name, std::string_view args_json, startup::CommandReply reply) override;
  void attach(GtkWindow* window, WebKitWebView* view);

 private:
  static gboolean on_input(GIOChannel* channel, GIOCondition condition, gpointer self);
  static gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                                  gpointer self);
  void handle_line(const std::string& line);

  startup::CommandDispatcher& inner_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::map<std::string, WebKitWebResource*> resources_;  // every load by URI, kept for the process's life
  std::string menu_choice_;  // the nick of the item to choose from the next context menu, if any
};

}  // namespace zorv::window_test
