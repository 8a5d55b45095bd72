// Names of countries, locations and connections in the page's language.
import type { LocationView } from "../bus/snapshot";

export function regionName(countryCode: string | null | undefined, locale: string): string | undefined {
  if (!countryCode) return undefined;
  try {
    return new Intl.DisplayNames([locale], { type: "region", fallback: "none" }).of(countryCode.toUpperCase());
  } catch {
    return undefined;
  }
}

/** The service's own name where it says more than the country would; else the country in our language. */
export function locationName(location: LocationView, locale: string): string {
  const code = location.countryCode;
  if (location.optimal || !code) return location.name;
  if (code.toUpperCase() === "RU" && !location.name.includes("·")) return location.name;
  return regionName(code, locale) ?? location.name;
}

const kProtocolSuffixes = new Set([
  "VLESS", "HYSTERIA2", "TUIC", "VMESS", "TROJAN", "SHADOWSOCKS", "WIREGUARD", "AMNEZIAWG", "OPENVPN", "XRAY",
]);

/** Drops a trailing " · PROTOCOL" from a connection's display name. */
export function connectionName(name: string): string {
  const parts = name.split(" · ");
  if (parts.length > 1 && kProtocolSuffixes.has(parts[parts.length - 1].toUpperCase())) parts.pop();
  return parts.join(" · ");
}

// Embeddings, overrides and isolates: a name from a third party could reorder itself with them
// ("pay<RLO>gpj.exe" reads "payexe.jpg"). The back end drops them from new names; names stored
// before that are shown without them.
const kDirectionControls = /[\u202A-\u202E\u2066-\u2069]/g;

export function withoutDirectionControls(name: string): string {
  return name.replace(kDirectionControls, "");
}
