// Measures location hosts one after another from outside the tunnel and remembers the answers.
import type { LatencyCache } from "./latencyCache";

/** A host's latency as the view shows it: milliseconds, "measuring", or null for no answer. */
export type LatencyValue = number | "measuring" | null;

export interface ProberDeps {
  cache: LatencyCache;
  network: string;
  probe: (host: string) => Promise<number | null>;
  now: () => number;
  sleep: (ms: number) => Promise<void>;
  report: (host: string, value: LatencyValue) => void;
  /** False once a tunnel is up or changing: a probe then measures the tunnel, not the way to the server. */
  goesOn: () => boolean;
}

export const kProbeGapMs = 120;
// An answer this fast comes from something on this machine, not from the server.
export const kMinimumLatencyMs = 3;

/** A measured value worth showing, or null. */
export function usableLatency(value: unknown): number | null {
  return typeof value === "number" && value >= kMinimumLatencyMs ? value : null;
}

/**
 * One run over the hosts in order. Neither a newer run nor the view's closing cancels it: its answers
 * reach the cache. It stops where `goesOn` turns false (a tunnel came up), and drops the answer it was
 * waiting for then.
 */
export async function runProber(hosts: readonly string[], deps: ProberDeps): Promise<void> {
  const { cache, network } = deps;
  const met = new Set<string>();
  let first = true;
  for (const raw of hosts) {
    const host = raw.trim();
    const key = host.toLowerCase();
    if (host === "" || met.has(key)) continue;
    met.add(key);
    if (cache.fresh(network, host, deps.now())) continue;
    if (!first) await deps.sleep(kProbeGapMs);
    first = false;
    if (!deps.goesOn()) return;

    deps.report(host, "measuring");
    const measuredAt = deps.now();
    let milliseconds: number | null;
    try {
      milliseconds = usableLatency(await deps.probe(host));
    } catch {
      milliseconds = null;
    }
    if (!deps.goesOn()) return;
    cache.store(host, { milliseconds, network, measuredAt });
    deps.report(host, milliseconds);
  }
}
