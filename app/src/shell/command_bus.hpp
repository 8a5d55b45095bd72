// The page's command bus: a script message handler with reply. Names are admitted or refused here,
// program commands go to the dispatcher, and every answer reaches WebKit on the main thread.
#pragma once

#include <webkit2/webkit2.h>

#include "shell/main_loop.hpp"
#include "startup/command_dispatcher.hpp"

namespace zorv::shell {

class CommandBus {
 public:
  // Answers reach the page through `main_loop`: none once it is closed.
  CommandBus(startup::CommandDispatcher& dispatcher, MainLoopQueue main_loop)
      : dispatcher_(dispatcher), main_loop_(std::move(main_loop)) {}
  CommandBus(const CommandBus&) = delete;
  CommandBus& operator=(const CommandBus&) = delete;

  // Registers the handler on the view's content manager. The bus must outlive the view.
  void attach(WebKitUserContentManager* manager, WebKitWebView* view);

 private:
  void handle(JSCValue* message, WebKitScriptMessageReply* reply);

  startup::CommandDispatcher& dispatcher_;
  MainLoopQueue main_loop_;
  WebKitWebView* view_ = nullptr;
};

}  // namespace zorv::shell
