// Advice after a failed connection: what went wrong, tips and one-click remedies.
import type { StateSnapshot } from "../../bus/snapshot";

export type AdviceAction =
  | "retry"
  | "selectAuto"
  | "chooseLocation"
  | "myConfigs"
  | "chooseZorvLocation"
  | "refreshLocations"
  | "renewSubscription"
  | "addConfig"
  | "openSettings";

/** The remedies that connect, and so wait while another connect or disconnect runs. */
export function startsConnect(action: AdviceAction): boolean {
  return action === "retry" || action === "selectAuto";
}

export interface Advice {
  /** The code and message; a card the user closed stays closed while they stay the same. */
  key: string;
  code: string;
  /** A named advice has its own title and tips; without a name the title is the code's error text. */
  name: string | null;
  tipKeys: string[];
  actions: AdviceAction[];
}

const kTunnelStartCodes = new Set(["TUNNEL_FAILED", "CONFIG_INVALID", "CONFIG_UNSUPPORTED", "DNS_FAILURE"]);

function named(name: string, tipCount: number, actions: AdviceAction[]) {
  const tipKeys = Array.from({ length: tipCount }, (_, i) => `troubleshooting.${name}.tip${i + 1}`);
  return { name, tipKeys, actions };
}

function plain(tipKeys: string[], actions: AdviceAction[]) {
  return { name: null, tipKeys, actions };
}

function adviceOfCode(code: string, imported: boolean, hasImported: boolean) {
  switch (code) {
    case "NO_TRAFFIC":
      return imported ? named("imported_no_traffic", 3, ["chooseZorvLocation"]) : named("no_traffic_zorv", 2, ["selectAuto", "chooseLocation"]);
    case "LOCATION_DISABLED":
    case "NO_CONFIG_FOR_LOCATION":
      return named("location_unavailable", 1, ["selectAuto"]);
    case "NO_INTERNET":
    case "TUNNEL_BUSY":
      return plain([], ["retry"]);
    case "NO_CONFIG":
      return named("no_candidate", 2, ["refreshLocations"]);
    case "API_UNAVAILABLE":
      return named("api_unavailable", 2, ["refreshLocations"]);
    case "NO_ACTIVE_SUBSCRIPTION":
      return hasImported
        ? named("subscription_expired", 2, ["renewSubscription", "myConfigs"])
        : named("subscription_expired", 1, ["renewSubscription"]);
    case "HELPER_UNAVAILABLE":
    case "HELPER_OUTDATED":
      return plain(["linux.helper.tip"], ["openSettings"]);
    case "IMPORTED_CONFIG_MISSING":
      return plain([], ["chooseZorvLocation"]);
  }
  if (kTunnelStartCodes.has(code) && imported) return named("imported_tunnel_failed", 2, ["addConfig"]);
  return named("unknown", 2, ["selectAuto", "retry"]);
}

export function adviceFor(snapshot: StateSnapshot): Advice | null {
  const { status, errorCode, error } = snapshot.connection;
  if (status !== "failed" || !errorCode) return null;
  const imported = snapshot.selection.mode === "imported";
  return {
    key: `${errorCode}:${error ?? ""}`,
    code: errorCode,
    ...adviceOfCode(errorCode, imported, snapshot.imported.length > 0),
  };
}
