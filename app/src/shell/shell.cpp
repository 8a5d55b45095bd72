#include "shell/shell.hpp"

#include "shell/bridge_script.hpp"
#include "shell/main_loop.hpp"
#include "shell/main_window.hpp"
#include "shell/page_document.hpp"
#include "shell/page_view.hpp"
#include "startup/content_policy.hpp"

namespace zorv::shell {

Shell::Shell(const ShellSetup& setup)
    : schemes_{setup.page, startup::content_security_policy(setup.page.script_hashes), setup.backgrounds_dir},
      bus_{setup.dispatcher, main_loop_},
      clipboard_{main_loop_},
      app_id_{setup.app_id} {}

void Shell::open() {
  window_ = create_main_window();
  view_ = create_page_view({app_id_, schemes_, bus_, clipboard_});
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  // The process ends when its only window closes; a running tunnel stays with the daemon.
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     auto* shell = static_cast<Shell*>(self);
                     shell->main_loop_.close();
                     shell->window_ = nullptr;
                     shell->view_ = nullptr;
                     gtk_main_quit();
                   }),
                   this);
  gtk_widget_show_all(GTK_WIDGET(window_));
}

void Shell::run() { gtk_main(); }

bool Shell::hand_over(const std::optional<startup::ImportRequest>& request) {
  // One piece of work: the window comes forward and the page gets the link, or, once the window
  // is gone, neither happens and the listener refuses the line.
  std::optional<std::string> link_json;
  if (request) link_json = startup::serialize_import_request(*request);
  return main_loop_.run_and_wait([this, link_json = std::move(link_json)] {
    gtk_window_deiconify(window_);
    gtk_widget_show(GTK_WIDGET(window_));
    gtk_window_present(window_);
    if (link_json) emit_event("open-link", *link_json);
  });
}

void Shell::emit_event(const std::string& event, const std::string& payload_json) {
  main_loop_.post([this, script = event_delivery_script(event, payload_json)] {
    const char* shown = webkit_web_view_get_uri(view_);
    if (shown == nullptr || !shows_page(shown)) return;
    webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  });
}

}  // namespace zorv::shell
