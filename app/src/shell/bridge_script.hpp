// The page's one door to the program: window.__zorvBridge, injected as a user script before any
// page script runs (a user script is outside the page's content security policy).
#pragma once

#include <string>
#include <string_view>

namespace zorv::shell {

// The script message handler the bridge posts to: [name, JSON arguments text] in, the reply
// envelope text {"ok": value} or {"err": value} out.
inline constexpr const char* kBusHandlerName = "zorvBus";
// The handler the bridge's readClipboardText() posts to: the clipboard's text out (GTK's read,
// which takes every text type Ctrl+V takes), "" when it holds none.
inline constexpr const char* kClipboardHandlerName = "zorvClipboard";

const char* bridge_script();

// A script that hands an event to the page's listeners.
std::string event_delivery_script(std::string_view event, std::string_view payload_json);

}  // namespace zorv::shell
