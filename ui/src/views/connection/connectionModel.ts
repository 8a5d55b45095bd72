// What the connection screen shows, worked out from the snapshot alone.
import type { ImportedView, LocationView, StateSnapshot } from "../../bus/snapshot";
import { formatBytes } from "../../format/bytes";
import { flagOf, importedFlag, kGlobe, splitFlagPrefix } from "../../format/flags";
import { locationName, withoutDirectionControls } from "../../format/names";
import { parseDate } from "../../format/dates";
import type { Translate } from "../../i18n/translate";

export function isBusy(snapshot: StateSnapshot): boolean {
  const { status } = snapshot.connection;
  return status === "connecting" || status === "disconnecting";
}

export function chosenImported(snapshot: StateSnapshot): ImportedView | undefined {
  const { selection } = snapshot;
  return selection.mode === "imported" ? snapshot.imported.find((c) => c.id === selection.id) : undefined;
}

export function chosenLocation(snapshot: StateSnapshot): LocationView | undefined {
  const { selection } = snapshot;
  const id = selection.mode === "location" ? selection.id : snapshot.selectionGroup;
  return id ? snapshot.locations.find((l) => l.id === id) : undefined;
}

export function shownLocation(snapshot: StateSnapshot): LocationView | undefined {
  const { connection } = snapshot;
  if (connection.status === "connected" && connection.locationId) {
    return snapshot.locations.find((l) => l.id === connection.locationId);
  }
  return chosenLocation(snapshot);
}

export function isSubscriptionEnded(snapshot: StateSnapshot, nowMs: number): boolean {
  if (snapshot.accessDenied) return true;
  const end = parseDate(snapshot.subscriptionEndsAt);
  return end !== undefined && end.getTime() <= nowMs;
}

/** An endpoint label without its port and without the brackets of an IPv6 address. */
export function endpointAddress(endpoint: string): string {
  const withPort = /^(\[[^\]]*\]|[^:]*):\d+$/.exec(endpoint);
  let host = withPort ? withPort[1] : endpoint;
  if (host.startsWith("[")) host = host.slice(1);
  if (host.endsWith("]")) host = host.slice(0, -1);
  return host;
}

export interface SelectorModel {
  visible: boolean;
  title: string;
  flag: string;
  address: string | null;
  traffic: { down: string; up: string } | null;
}

export function selectorModel(snapshot: StateSnapshot, t: Translate, locale: string): SelectorModel {
  const { connection } = snapshot;
  const connected = connection.status === "connected";
  const imported = chosenImported(snapshot);
  const location = shownLocation(snapshot);

  let title: string;
  if (imported) title = withoutDirectionControls(splitFlagPrefix(imported.name).rest);
  else if (snapshot.selection.mode === "auto" && !connected) title = t("route.auto");
  else if (location) title = locationName(location, locale);
  else title = connection.name || t("route.auto");

  let flag: string;
  if (imported) flag = importedFlag(imported);
  else if (location?.countryCode) flag = flagOf(location.countryCode);
  else if (connected && connection.countryCode) flag = flagOf(connection.countryCode);
  else flag = kGlobe;

  let address: string | null = null;
  if (connected) address = imported ? (imported.endpoint ? endpointAddress(imported.endpoint) : null) : location?.address ?? null;

  return {
    visible: snapshot.locations.some((l) => l.available) || snapshot.imported.length > 0,
    title,
    flag,
    address,
    traffic: connected
      ? { down: formatBytes(connection.rxBytes, locale), up: formatBytes(connection.txBytes, locale) }
      : null,
  };
}

export function statusTextKey(snapshot: StateSnapshot, nowMs: number): string {
  const { status } = snapshot.connection;
  if (status === "idle" && isSubscriptionEnded(snapshot, nowMs) && snapshot.imported.length === 0) {
    return "connection.subscriptionExpired";
  }
  if (status === "connected") return snapshot.online ? "connection.connected" : "connection.noInternet";
  if (status === "connecting") return "connection.connecting";
  if (status === "disconnecting") return "linux.status.disconnecting";
  return "connection.disconnected";
}

export function pillClass(snapshot: StateSnapshot, adviceShown: boolean): string {
  const { status } = snapshot.connection;
  return status === "failed" && adviceShown ? "error" : status;
}

export interface PowerModel {
  disabled: boolean;
  labelKey: "connection.connect" | "connection.disconnect";
  connected: boolean;
  retrySelectedLocation: boolean;
}

export function powerModel(snapshot: StateSnapshot): PowerModel {
  const connected = snapshot.connection.status === "connected";
  return {
    disabled: isBusy(snapshot) || !snapshot.helperAvailable,
    labelKey: connected ? "connection.disconnect" : "connection.connect",
    connected,
    retrySelectedLocation: snapshot.selection.mode === "location",
  };
}
