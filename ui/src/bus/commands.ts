// One function per back-end command, with exactly the argument keys the back end reads.
// A command's failure rejects with its raw error value (a code text, or parse_import's {error, detail}).
import type { Bus, Unlisten } from "./bridge";
import type {
  AppEntry,
  ImportPreview,
  ImportRequest,
  ReferralSummary,
  Selection,
  StateSnapshot,
  SupportConversation,
  TelegramProxy,
} from "./snapshot";

export type RenewalChannel = "mirror1" | "mirror2" | "telegram";
export type ContactChannel = "email" | "telegram" | "whatsapp";
export type SupportKind = "PROBLEM" | "IDEA";
export type ImportSource = "MANUAL" | "CLIPBOARD" | "FILE" | "QR" | "URI";

export interface SaveImportArgs {
  text: string;
  fileName: string | null;
  name: string;
  source: ImportSource;
  username: string | null;
  password: string | null;
}

const kLatencyPort = 443;

export function makeCommands(bus: Bus) {
  const call = <T>(name: string, args: Record<string, unknown> = {}) => bus.invoke(name, args) as Promise<T>;
  const state = (name: string, args: Record<string, unknown> = {}) => call<StateSnapshot>(name, args);

  return {
    getState: () => state("get_state"),
    connect: (retrySelectedLocation = false) => state("connect", { retrySelectedLocation }),
    disconnect: () => state("disconnect"),
    select: (selection: Selection) => state("select", { selection }),
    dismissPrompt: () => state("dismiss_prompt"),
    refreshIfStale: () => state("refresh_if_stale"),
    refreshLocations: () => state("refresh_locations"),
    refreshSubscription: () => call<"ACTIVE" | "EXPIRED">("refresh_subscription"),
    parseImport: (text: string, fileName: string | null) => call<ImportPreview>("parse_import", { text, fileName }),
    saveImport: (a: SaveImportArgs) =>
      state("save_import", {
        text: a.text,
        fileName: a.fileName,
        name: a.name,
        source: a.source,
        username: a.username,
        password: a.password,
      }),
    deleteImported: (id: string) => state("delete_imported", { id }),
    addServerList: (link: string) => state("add_server_list", { link }),
    deleteServerList: (id: string) => state("delete_server_list", { id }),
    renewalUrls: (channel: RenewalChannel, language: string) => call<string[]>("renewal_urls", { channel, language }),
    renewalSupportUrls: (channel: ContactChannel, text: string, prefix: string, subject: string) =>
      call<string[]>("renewal_support_urls", { channel, text, prefix, subject }),
    openUrl: (url: string) => call<null>("open_url", { url }),
    openSupportLink: (url: string) => call<null>("open_support_link", { url }),
    redeemCode: (code: string) => call<{ subscriptionEndsAt: string | null }>("redeem_code", { code }),
    referralSummary: () => call<ReferralSummary>("referral_summary"),
    installHelper: () => state("install_helper"),
    deviceId: () => call<string>("device_id"),
    launchArgument: () => call<ImportRequest | null>("launch_argument"),
    installedApps: () => call<AppEntry[]>("installed_apps"),
    setSplitEnabled: (enabled: boolean) => state("set_split_enabled", { enabled }),
    addSplitApps: (ids: string[], path: string | null) => state("add_split_apps", { ids, path }),
    removeSplitApp: (id: string) => state("remove_split_app", { id }),
    answerSplitRecommendation: (accept: boolean) => state("answer_split_recommendation", { accept }),
    // The page always asks the back end to fetch the conversation anew.
    supportMessages: () => call<SupportConversation>("support_messages", { refresh: true }),
    supportSend: (kind: SupportKind, text: string) => call<SupportConversation>("support_send", { kind, text }),
    supportMarkRead: () => call<SupportConversation>("support_mark_read"),
    // The page never forces a new fetch; the back end keeps its own cache.
    telegramProxies: () => call<TelegramProxy[]>("telegram_proxies", { force: false }),
    probeLatency: (host: string) => call<number | null>("probe_latency", { host, port: kLatencyPort }),

    onOpenLink: (callback: (request: ImportRequest) => void): Promise<Unlisten> =>
      bus.listen("open-link", (payload) => callback(importRequestOf(payload))),
    assetUrl: (path: string) => bus.assetUrl(path),
    // The browser's own read sees only text/plain, which xclip and terminals never offer: it stands in
    // only where no shell reads the clipboard (the page in a plain browser).
    clipboardText: (): Promise<string> => (bus.readClipboardText ? bus.readClipboardText() : navigator.clipboard.readText()),
  };
}

export type Commands = ReturnType<typeof makeCommands>;

// Shells differ in whether a listener gets the payload or an event record around it.
function importRequestOf(payload: unknown): ImportRequest {
  const inner =
    payload && typeof payload === "object" && "payload" in payload && !("text" in payload)
      ? (payload as { payload: unknown }).payload
      : payload;
  const record = (inner ?? {}) as Partial<ImportRequest>;
  return { text: String(record.text ?? ""), fileName: record.fileName ?? null };
}
