// The page's Paste reads the clipboard through GTK, as the view's own Ctrl+V does. WebKit's
// navigator.clipboard.readText() asks only for text/plain, which xclip and terminals never offer
// (they offer UTF8_STRING, STRING and TEXT), and then resolves an empty text.
#pragma once

#include <webkit2/webkit2.h>

#include "shell/main_loop.hpp"

namespace zorv::shell {

class ClipboardReader {
 public:
  // Answers reach the page through `main_loop`: none once it is closed.
  explicit ClipboardReader(MainLoopQueue main_loop) : main_loop_(std::move(main_loop)) {}
  ClipboardReader(const ClipboardReader&) = delete;
  ClipboardReader& operator=(const ClipboardReader&) = delete;

  // Registers the handler on the view's content manager. The reader must outlive the view.
  void attach(WebKitUserContentManager* manager, WebKitWebView* view);

 private:
  void read(JSCValue* message, WebKitScriptMessageReply* reply);

  MainLoopQueue main_loop_;
  WebKitWebView* view_ = nullptr;
};

}  // namespace zorv::shell
