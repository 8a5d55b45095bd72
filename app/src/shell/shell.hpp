// The application shell: the window "main" with the page's web view, the command bus, and the
// link sink through which the single-instance listener reaches the window and the page.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <optional>
#include <string>

#include "shell/clipboard_reader.hpp"
#include "shell/command_bus.hpp"
#include "shell/main_loop.hpp"
#include "shell/page_schemes.hpp"
#include "startup/command_dispatcher.hpp"
#include "startup/embedded_files.hpp"
#include "startup/link_listener.hpp"

namespace zorv::shell {

struct ShellSetup {
  startup::CommandDispatcher& dispatcher;
  const startup::EmbeddedPage& page;
  std::string app_id;
  std::optional<std::filesystem::path> backgrounds_dir;  // the one folder the asset scheme serves photos from
};

class Shell : public startup::LinkSink {
 public:
  // gtk_init must have succeeded before.
  explicit Shell(const ShellSetup& setup);
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Creates and shows the window with the view; the page starts loading once the loop runs.
  void open();
  // Runs the main loop until the window closes. From the window's destroy on, nothing reaches the
  // window or the page: work still queued for them is dropped.
  void run();

  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }

  // LinkSink: called on the listener thread, carried out on the main loop.
  bool hand_over(const std::optional<startup::ImportRequest>& request) override;

 private:
  void emit_event(const std::string& event, const std::string& payload_json);

  MainLoopQueue main_loop_;
  PageSchemes schemes_;
  CommandBus bus_;
  ClipboardReader clipboard_;
  std::string app_id_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
};

}  // namespace zorv::shell
