import { afterEach, describe, expect, it, vi } from "vitest";
import type { Bus } from "./bridge";
import { makeCommands } from "./commands";

function recordingBus() {
  const calls: [string, Record<string, unknown>][] = [];
  const bus: Bus = {
    invoke: (name, args) => {
      calls.push([name, args]);
      return Promise.resolve(null);
    },
    listen: () => Promise.resolve(() => {}),
    assetUrl: (path) => `asset://localhost/${encodeURIComponent(path)}`,
  };
  return { bus, calls };
}

describe("command client", () => {
  it("sends each command with exactly its argument keys", async () => {
    const { bus, calls } = recordingBus();
    const c = makeCommands(bus);
    await c.getState();
    await c.connect();
    await c.connect(true);
    await c.select({ mode: "location", id: "location-v1:country:DE" });
    await c.parseImport("vless://x", null);
    await c.saveImport({ text: "t", fileName: "a.conf", name: "n", source: "FILE", username: null, password: null });
    await c.renewalUrls("mirror2", "zh");
    await c.renewalSupportUrls("email", "help", "prefix", "subject");
    await c.addSplitApps([], " /opt/app/ ");
    await c.supportMessages();
    await c.supportSend("IDEA", "hi");
    await c.telegramProxies();
    await c.probeLatency("203.0.113.1");
    expect(calls).toEqual([
      ["get_state", {}],
      ["connect", { retrySelectedLocation: false }],
      ["connect", { retrySelectedLocation: true }],
      ["select", { selection: { mode: "location", id: "location-v1:country:DE" } }],
      ["parse_import", { text: "vless://x", fileName: null }],
      ["save_import", { text: "t", fileName: "a.conf", name: "n", source: "FILE", username: null, password: null }],
      ["renewal_urls", { channel: "mirror2", language: "zh" }],
      ["renewal_support_urls", { channel: "email", text: "help", prefix: "prefix", subject: "subject" }],
      ["add_split_apps", { ids: [], path: " /opt/app/ " }],
      ["support_messages", { refresh: true }],
      ["support_send", { kind: "IDEA", text: "hi" }],
      ["telegram_proxies", { force: false }],
      ["probe_latency", { host: "203.0.113.1", port: 443 }],
    ]);
  });

  it("never offers sync_catalog", () => {
    const { bus } = recordingBus();
    expect(Object.keys(makeCommands(bus)).some((name) => /sync/i.test(name))).toBe(false);
  });

  it("passes a rejection through unchanged", async () => {
    const bus: Bus = { ...recordingBus().bus, invoke: () => Promise.reject({ error: "EMPTY", detail: null }) };
    await expect(makeCommands(bus).parseImport("", null)).rejects.toEqual({ error: "EMPTY", detail: null });
  });

  describe("clipboard text", () => {
    afterEach(() => vi.unstubAllGlobals());

    it("comes from the shell's reader, and from the browser's only where no shell reads it", async () => {
      // The browser's read sees only text/plain, which xclip or a terminal never offer: "" there.
      vi.stubGlobal("navigator", { clipboard: { readText: () => Promise.resolve("") } });
      const shell: Bus = { ...recordingBus().bus, readClipboardText: () => Promise.resolve("trojan://pw@h:443") };
      await expect(makeCommands(shell).clipboardText()).resolves.toBe("trojan://pw@h:443");
      vi.stubGlobal("navigator", { clipboard: { readText: () => Promise.resolve("vless://a") } });
      await expect(makeCommands(recordingBus().bus).clipboardText()).resolves.toBe("vless://a");
    });

    it("passes the shell's refusal on, so Paste can say the clipboard could not be read", async () => {
      const shell: Bus = { ...recordingBus().bus, readClipboardText: () => Promise.reject("Clipboard closed to this document") };
      await expect(makeCommands(shell).clipboardText()).rejects.toBe("Clipboard closed to this document");
    });
  });

  it("hands an open-link payload over as an import request, bare or wrapped", async () => {
    const received: unknown[] = [];
    let fire: (payload: unknown) => void = () => {};
    const bus: Bus = { ...recordingBus().bus, listen: (_event, callback) => ((fire = callback), Promise.resolve(() => {})) };
    await makeCommands(bus).onOpenLink((request) => received.push(request));
    fire({ text: "vless://a", fileName: null });
    fire({ payload: { text: "[Interface]", fileName: "wg.conf" } });
    expect(received).toEqual([
      { text: "vless://a", fileName: null },
      { text: "[Interface]", fileName: "wg.conf" },
    ]);
  });
});
