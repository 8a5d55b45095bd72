// Starts a probe run when the view opens and whenever the set of hosts changes, never while a tunnel
// is up or changing: latency is only worth knowing from outside the tunnel.
import { useContext, useEffect, useRef, useState } from "preact/hooks";
import type { Commands } from "../../bus/commands";
import type { ConnectionStatus, LocationView } from "../../bus/snapshot";
import { LatestStatus } from "../../shell/latestStatus";
import { networkTypeOf, pageLatencyCache, type LatencyCache } from "./latencyCache";
import { gatherHosts, hostKey, hostSetKey, latencyMapFromCache, type LatencyMap } from "./latencyModel";
import { runProber } from "./latencyProber";

const kTunnelStatuses: ReadonlySet<ConnectionStatus> = new Set(["connected", "connecting", "disconnecting"]);
const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export function useLatency(locations: readonly LocationView[], status: ConnectionStatus, commands: Commands): LatencyMap {
  const cache: LatencyCache = pageLatencyCache();
  // Cached answers show at once, also when the view opens while connected and nothing is probed.
  const [map, setMap] = useState<LatencyMap>(() =>
    latencyMapFromCache(gatherHosts(locations), cache, networkTypeOf(navigator), Date.now()),
  );
  const lastRunKey = useRef("");
  // Runs go on while this stays what it was when they started; a tunnel coming up while the view is
  // open moves it on.
  const runsAllowed = useRef(0);
  // A run also goes on after the view closed, so it asks the shell's newest status, not the view's.
  const viewStatus = useRef(status);
  viewStatus.current = status;
  const shellStatus = useContext(LatestStatus);
  const outsideTunnel = () => !kTunnelStatuses.has(shellStatus ? shellStatus() : viewStatus.current);
  const live = useRef(true);
  useEffect(() => () => void (live.current = false), []);

  useEffect(() => {
    if (kTunnelStatuses.has(status)) {
      if (lastRunKey.current === "") return;
      runsAllowed.current += 1;
      // After the tunnel, a new run measures the hosts this one did not reach.
      lastRunKey.current = "";
      setMap((current) => new Map([...current].filter(([, value]) => value !== "measuring")));
      return;
    }
    const hosts = gatherHosts(locations);
    const key = hostSetKey(hosts);
    if (key === lastRunKey.current) return;
    lastRunKey.current = key;
    const network = networkTypeOf(navigator);
    setMap(latencyMapFromCache(hosts, cache, network, Date.now()));
    const allowed = runsAllowed.current;
    void runProber(hosts, {
      cache,
      network,
      probe: (host) => commands.probeLatency(host),
      now: Date.now,
      sleep,
      report: (host, value) => {
        if (live.current) setMap((current) => new Map(current).set(hostKey(host), value));
      },
      goesOn: () => runsAllowed.current === allowed && outsideTunnel(),
    });
  }, [locations, status, commands, cache]);

  return map;
}
