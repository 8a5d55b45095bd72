#include "shell/page_view.hpp"

#include <vector>

#include "shell/bridge_script.hpp"
#include "shell/gobject_ptr.hpp"
#include "shell/page_document.hpp"
#include "startup/preferred_languages.hpp"

namespace zorv::shell {
namespace {

// Whatever starts one (a menu item, a reply the view cannot show), a download would fetch and save
// a file past every check of the page's traffic.
void cancel_download(WebKitWebContext*, WebKitDownload* download, gpointer) { webkit_download_cancel(download); }

GObjectPtr<WebKitWebContext> create_context(const std::string& app_id) {
  gchar* data_dir = g_build_filename(g_get_user_data_dir(), app_id.c_str(), nullptr);
  gchar* cache_dir = g_build_filename(g_get_user_cache_dir(), app_id.c_str(), nullptr);
  const GObjectPtr<WebKitWebsiteDataManager> data{
      webkit_website_data_manager_new("base-data-directory", data_dir, "base-cache-directory", cache_dir, nullptr)};
  g_free(data_dir);
  g_free(cache_dir);
  GObjectPtr<WebKitWebContext> context{webkit_web_context_new_with_website_data_manager(data.get())};

  // The page is one document of our own: no back-forward or page caches worth their memory.
  webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_set_sandbox_enabled(context.get(), TRUE);
  g_signal_connect(context.get(), "download-started", G_CALLBACK(cancel_download), nullptr);

  std::vector<std::string_view> names;
  for (const gchar* const* name = g_get_language_names(); *name != nullptr; ++name) names.emplace_back(*name);
  const std::vector<std::string> tags = startup::preferred_languages(names);
  if (!tags.empty()) {
    std::vector<const gchar*> list;
    for (const std::string& tag : tags) list.push_back(tag.c_str());
    list.push_back(nullptr);
    webkit_web_context_set_preferred_languages(context.get(), list.data());
  }
  return context;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri != nullptr && shows_page(uri)) return FALSE;
  }
  // Links leave the page only through the program's own open_url command.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

GtkWidget* refuse_new_window(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// The page's Paste reads the clipboard through the shell, and Ctrl+V or the menu's Paste in a text
// box asks nothing: the page needs no permission, so none is granted.
gboolean refuse_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);
  return TRUE;
}

bool is_editing_action(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
#ifdef ZORV_SHELL_DEBUG
    case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
#endif
      return true;
    default:
      return false;
  }
}

// The default menu offers to download, open or copy what a link or picture points at, and to go
// back or reload: the view itself would then fetch an address past the navigation check and the
// policy. Only the editing items stay; no menu at all when none is left.
gboolean keep_editing_items(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* it = items; it != nullptr; it = it->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(it->data);
    if (webkit_context_menu_item_is_separator(item) ||
        !is_editing_action(webkit_context_menu_item_get_stock_action(item))) {
      webkit_context_menu_remove(menu, item);
    }
  }
  g_list_free(items);
  return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

void add_bridge(WebKitUserContentManager* manager) {
  WebKitUserScript* script = webkit_user_script_new(bridge_script(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

}  // namespace

WebKitWebView* create_page_view(const PageViewSetup& setup) {
  // The view takes its own references to these three: ours go on return.
  const GObjectPtr<WebKitWebContext> context = create_context(setup.app_id);
  register_page_schemes(context.get(), setup.schemes);

  const GObjectPtr<WebKitUserContentManager> content{webkit_user_content_manager_new()};
  add_bridge(content.get());

  const GObjectPtr<WebKitSettings> settings{webkit_settings_new()};
#ifdef ZORV_SHELL_DEBUG
  webkit_settings_set_enable_developer_extras(settings.get(), TRUE);
#endif
  webkit_settings_set_enable_back_forward_navigation_gestures(settings.get(), FALSE);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(), "user-content-manager",
                                            content.get(), "settings", settings.get(), nullptr));
  setup.bus.attach(content.get(), view);
  setup.clipboard.attach(content.get(), view);

  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(refuse_new_window), nullptr);
  g_signal_connect(view, "permission-request", G_CALLBACK(refuse_permission), nullptr);
  g_signal_connect(view, "context-menu", G_CALLBACK(keep_editing_items), nullptr);
  // A file dropped on the view would otherwise navigate to it.
  gtk_drag_dest_unset(GTK_WIDGET(view));

#ifdef ZORV_SHELL_DEBUG
  webkit_web_view_load_uri(view, kDevServerUrl);
#else
  webkit_web_view_load_uri(view, startup::kPageUrl);
#endif
  return view;
}

}  // namespace zorv::shell
