#include "shell/bridge_script.hpp"

#include "json/json_string.hpp"

namespace zorv::shell {

const char* bridge_script() {
  return R"JS((() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const bus = handlers && handlers.zorvBus;
  if (!bus || window.__zorvBridge) return;
  const listeners = new Map();
  let nextListener = 1;
  const invoke = (name, args) =>
    bus.postMessage([String(name), JSON.stringify(args === undefined || args === null ? {} : args)])
      .then((text) => {
        const reply = JSON.parse(text);
        if (Object.prototype.hasOwnProperty.call(reply, "ok")) return reply.ok;
        throw reply.err;
      });
  const listen = (event, callback) => {
    const id = nextListener++;
    return invoke("plugin:event|listen", { event: String(event), handler: id }).then(() => {
      if (!listeners.has(event)) listeners.set(event, new Map());
      listeners.get(event).set(id, callback);
      return () => {
        const forEvent = listeners.get(event);
        if (forEvent) forEvent.delete(id);
        invoke("plugin:event|unlisten", { event: String(event), eventId: id }).catch(() => {});
      };
    });
  };
  const assetUrl = (path) => "asset://localhost/" + encodeURIComponent(String(path));
  const clipboard = handlers.zorvClipboard;
  const readClipboardText = () =>
    clipboard ? clipboard.postMessage(null).then((text) => String(text)) : Promise.reject("CLIPBOARD_UNAVAILABLE");
  const deliver = (event, payload) => {
    const forEvent = listeners.get(event);
    if (!forEvent) return;
    for (const callback of [...forEvent.values()]) {
      try { callback(payload); } catch (error) { console.error(error); }
    }
  };
  Object.defineProperty(window, "__zorvBridge", { value: Object.freeze({ invoke, listen, assetUrl, readClipboardText }) });
  Object.defineProperty(window, "__zorvDeliver", { value: deliver });
})();
)JS";
}

std::string event_delivery_script(std::string_view event, std::string_view payload_json) {
  std::string script = "window.__zorvDeliver && window.__zorvDeliver(";
  json::append_json_string(script, event);
  script += ", ";
  script += payload_json;
  script += ");";
  return script;
}

}  // namespace zorv::shell
