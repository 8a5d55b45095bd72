// The one door to the desktop shell. The shell injects `window.__zorvBridge` before the page's script
// runs; browser tests inject a scripted one in its place.

export type Unlisten = () => void;

export interface Bus {
  /** Resolves with the command's JSON answer; rejects with the raw error value. */
  invoke(name: string, args: Record<string, unknown>): Promise<unknown>;
  listen(event: string, callback: (payload: unknown) => void): Promise<Unlisten>;
  /** The shell's "asset" URL of a local file (downloaded location photos). */
  assetUrl(path: string): string;
  /**
   * The clipboard's text as the shell reads it, from every owner Ctrl+V pastes from ("" when it holds
   * none). Absent outside the shell.
   */
  readClipboardText?(): Promise<string>;
}

declare global {
  interface Window {
    __zorvBridge?: Bus;
  }
}

const kMissingBridge = "BRIDGE_MISSING";

/** The shell's bridge, or a bus whose every command fails when the page runs outside the shell. */
export function bridgeBus(win: Window): Bus {
  const bridge = win.__zorvBridge;
  if (bridge) return bridge;
  return {
    invoke: () => Promise.reject(kMissingBridge),
    listen: () => Promise.resolve(() => {}),
    assetUrl: () => "",
  };
}
