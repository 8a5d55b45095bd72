// The web view that shows the page: persistent website data (local storage survives restarts),
// the system's languages, our two schemes, the bridge and the bus, and no way off the page.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "shell/clipboard_reader.hpp"
#include "shell/command_bus.hpp"
#include "shell/page_schemes.hpp"

namespace zorv::shell {

struct PageViewSetup {
  std::string app_id;  // names the website-data folders under the user's data and cache homes
  PageSchemes& schemes;
  CommandBus& bus;
  ClipboardReader& clipboard;
};

// A new view (floating reference) loading the page; its context and data manager live with it.
WebKitWebView* create_page_view(const PageViewSetup& setup);

}  // namespace zorv::shell
